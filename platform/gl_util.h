// gl_util.h -- shader programs from string literals, with their logs checked.
#pragma once

#include <epoxy/gl.h>

// Compiles and links a program; on failure prints the log with the name on stderr, returns 0.
GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource);

// In debug builds, prints any pending GL error with the place it was noticed.
void CheckGLError(const char* where);
