// gl_util.h -- shader programs from string literals, with their logs checked; the driver's
// limits; textures. The only GL queries outside the debug checks are here.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

// Compiles and links a program; on failure prints the log with the name on stderr, returns 0.
GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource);

// The location of a uniform of a program just built (-1 for one the program does not use).
GLint UniformAt(GLuint program, const char* name);
// Has the program read its uniform block `name` from the uniform buffer bound at `binding`.
void BindUniformBlock(GLuint program, const char* name, GLuint binding);

// What the driver can do, asked once for each thing that needs it at start-up or load: the
// largest texture side, the context's samples per pixel (0 without multisampling), the
// renderer's name (e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; empty if unknown).
int MaxTextureSize();
int CurrentSampleCount();
std::string CurrentRendererName();

// A new 2D texture bound on unit 0, with tightly packed rows read from client memory: ready for
// glTexImage2D.
GLuint StartTextureUpload();

// Storage for the bound 2D texture's levels, from the full size down, allocated at once:
// filled afterwards with glTexSubImage2D. (Software GL would otherwise guess a whole chain of
// levels at the first upload, for textures that have one level, and allocate again as the
// others arrive.) format and type describe pixels of that format, for drivers without
// immutable storage.
void AllocateTextureLevels(GLenum internalFormat, GLenum format, GLenum type, int width,
                           int height, int levels);

// A mipmapped, linearly filtered RGBA texture of rows top first (texture unit 0 is left bound
// to it); wrap is GL_CLAMP_TO_EDGE or GL_REPEAT.
GLuint UploadRgbaTexture(int width, int height, const unsigned char* pixels, GLint wrap);

// The next mipmap level of RGBA pixels, halved as GL's own mipmap generation does: each texel
// filtered linearly at its centre in steps of 1/256, rounded across and then down (for even
// sizes, the mean of four).
std::vector<unsigned char> HalveRgbaLevel(const unsigned char* pixels, int width, int height,
                                          int& halfWidth, int& halfHeight);
