// gl_util.h -- shader programs from string literals, with their logs checked.
#pragma once

#include <epoxy/gl.h>

#include <vector>

// Compiles and links a program; on failure prints the log with the name on stderr, returns 0.
GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource);

// A new 2D texture bound on unit 0, with tightly packed rows read from client memory: ready for
// glTexImage2D.
GLuint StartTextureUpload();

// A mipmapped, linearly filtered RGBA texture of rows top first (texture unit 0 is left bound
// to it); wrap is GL_CLAMP_TO_EDGE or GL_REPEAT.
GLuint UploadRgbaTexture(int width, int height, const unsigned char* pixels, GLint wrap);

// The next mipmap level of RGBA pixels, halved as GL's own mipmap generation does: each texel
// filtered linearly at its centre in steps of 1/256, rounded across and then down (for even
// sizes, the mean of four).
std::vector<unsigned char> HalveRgbaLevel(const unsigned char* pixels, int width, int height,
                                          int& halfWidth, int& halfHeight);
