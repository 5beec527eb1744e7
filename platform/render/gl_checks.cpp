// gl_checks.cpp -- the GL debug-message callback and the checked points of the renderer.
#include "platform/render/gl_checks.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/out_of_memory.h"

namespace {

void APIENTRY OnGLMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                          const void*) {
  if (type != GL_DEBUG_TYPE_ERROR) return;
  // Not a fault of the game's calls: the memory ran out, and the game ends as it does then.
  if (std::strstr(message, "GL_OUT_OF_MEMORY") != nullptr) EndOutOfMemory();
  std::fprintf(stderr, "tesvari: GL error: %s\n", message);
  std::abort();
}

}  // namespace

bool GLChecksWanted() {
  const char* value = std::getenv("TESVARI_GL_CHECK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void StartGLChecks() {
  if (!GLChecksWanted()) return;
  if (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_KHR_debug")) {
    std::fprintf(stderr, "tesvari: GL checks asked for, but the driver has no debug output\n");
    return;
  }
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);  // the callback runs inside the faulty call
  glDebugMessageCallback(OnGLMessage, nullptr);
}

void CheckGLError(const char* where) {
#ifdef NDEBUG
  if (!GLChecksWanted()) return;
#endif
  bool failed = false;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (e == GL_OUT_OF_MEMORY && GLChecksWanted()) EndOutOfMemory();
    std::fprintf(stderr, "tesvari: GL error 0x%04x at %s\n", e, where);
    failed = true;
  }
  if (failed && GLChecksWanted()) std::abort();
}
