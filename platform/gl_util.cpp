// gl_util.cpp -- shader programs and GL error checks.
#include "platform/gl_util.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds shader programs, uploads RGBA textures with their mipmaps and reports GL errors.
// CompileProgram compiles both shaders through CompileShader and links them; a failure at either
// stage prints GL's log and yields 0. UploadRgbaTexture gets a bound texture from
// StartTextureUpload, then fills each smaller level with HalveRgbaLevel, working from the level
// before. The calls need a current GL context.
GLuint CompileShader(const char* name, GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra zeroed byte keeps the log a valid empty string when GL reports a length of 0.
    std::vector<char> log(static_cast<size_t>(length) + 1);
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    std::fprintf(stderr, "tesvari: %s %s shader: %s\n", name,
                 type == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint CompileProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  GLuint vs = CompileShader(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = CompileShader(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both shaders are compiled before this check, so one run prints the errors of both; whichever
  // did compile is released.
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here; GL frees it once the program goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1);
    glGetProgramInfoLog(program, length, nullptr, log.data());
    std::fprintf(stderr, "tesvari: %s program: %s\n", name, log.data());
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Returns a new texture left bound to unit 0, with the unpack state set for tightly packed rows in
// client memory. With a pixel unpack buffer still bound, GL would take the pixel pointer as an
// offset into that buffer.
GLuint StartTextureUpload() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return texture;
}

// Shrinks to half the size, rounded down but at least 1, by blending up to four source texels
// around each new centre. Even sides give a plain average; odd ones need uneven weights. For width
// 5 to 2, the centres fall at 0.75 and 3.25, so texel 0 blends 0 and 1 with weight 192, and texel
// 1 blends 3 and 4 with weight 64.
std::vector<unsigned char> HalveRgbaLevel(const unsigned char* pixels, int width, int height,
                                          int& halfWidth, int& halfHeight) {
  halfWidth = width > 1 ? width / 2 : 1;
  halfHeight = height > 1 ? height / 2 : 1;
  std::vector<unsigned char> half(static_cast<size_t>(halfWidth) * halfHeight * 4);
  // Where a smaller texel's centre falls between the larger ones, and the weights in 1/256.
  auto place = [](int i, int size, int halfSize, int& i0, int& i1, int& weight) {
    const float at = std::max(0.0f, (i + 0.5f) * size / halfSize - 0.5f);
    i0 = std::min(static_cast<int>(at), size - 1);
    // At the last texel, or on a side of 1, both indices meet, so nothing is read past the edge.
    i1 = std::min(i0 + 1, size - 1);
    weight = static_cast<int>((at - i0) * 256.0f + 0.5f);
  };
  // Adding 128 rounds to nearest: from 10 to 13 at weight 128 gives 10 + (512 >> 8) = 12.
  auto lerp = [](int a, int b, int weight) { return a + (((b - a) * weight + 128) >> 8); };
  for (int y = 0; y < halfHeight; ++y) {
    int y0, y1, wy;
    place(y, height, halfHeight, y0, y1, wy);
    for (int x = 0; x < halfWidth; ++x) {
      int x0, x1, wx;
      place(x, width, halfWidth, x0, x1, wx);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int tx, int ty) { return int{pixels[(static_cast<size_t>(ty) * width + tx) * 4 + c]}; };
        const int top = lerp(at(x0, y0), at(x1, y0), wx);
        const int bottom = lerp(at(x0, y1), at(x1, y1), wx);
        half[(static_cast<size_t>(y) * halfWidth + x) * 4 + c] =
            static_cast<unsigned char>(lerp(top, bottom, wy));
      }
    }
  }
  return half;
}

GLuint UploadRgbaTexture(int width, int height, const unsigned char* pixels, GLint wrap) {
  const GLuint texture = StartTextureUpload();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The smaller levels are made here rather than by glGenerateMipmap: software GL builds a
  // shader for that at start-up, which costs more than the filtering itself.
  std::vector<unsigned char> level;
  // Runs down to 1x1, since the mipmap filter below needs a complete chain: 4x1 gives 2x1, then
  // 1x1.
  for (int w = width, h = height, n = 1; w > 1 || h > 1; ++n) {
    // The old w and h go in by value while the same variables receive the new size. The result is
    // a separate vector, so the old level stays readable until the assignment.
    level = HalveRgbaLevel(n == 1 ? pixels : level.data(), w, h, w, h);
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

void CheckGLError(const char* where) {
#ifndef NDEBUG
  // One call returns a single error flag, so this repeats until none is left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    std::fprintf(stderr, "tesvari: GL error 0x%04x at %s\n", e, where);
  }
#else
  (void)where;
#endif
}
