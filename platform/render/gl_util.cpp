// gl_util.cpp -- shader programs and textures.
#include "platform/render/gl_util.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/out_of_memory.h"

namespace {

// Builds shader programs, answers a few driver queries and makes 2D textures with their smaller
// levels computed on the CPU. CompileProgram compiles two shaders through CompileShader and links
// them; any failure prints the log and gives 0. UploadRgbaTexture runs the texture path:
// StartTextureUpload creates and binds the texture, AllocateTextureLevels reserves its levels, and
// HalveRgbaLevel makes each smaller level from the one before. AllocateTextureLevels takes no
// handle and works on whatever is bound to GL_TEXTURE_2D, so nothing else may be bound there
// between these steps.
GLuint CompileShader(const char* name, GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // One byte beyond the reported length keeps the buffer non-empty and zero-terminated even when
    // the driver reports a length of 0.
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
  const DoingNow doing("compiling the shaders of the ", name, " program");
  GLuint vs = CompileShader(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = CompileShader(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both shaders are compiled before either is checked, so one run prints the logs of both; the
  // one that did compile is deleted here.
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: GL frees it together with the program, so from here
  // on the program is the one thing left to clean up.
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

GLint UniformAt(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

void BindUniformBlock(GLuint program, const char* name, GLuint binding) {
  const GLuint block = glGetUniformBlockIndex(program, name);
  // A block the program does not use has no index, and passing GL_INVALID_INDEX on would raise a
  // GL error.
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, binding);
}

int MaxTextureSize() {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return largest;
}

int CurrentSampleCount() {
  GLint got = 0;
  glGetIntegerv(GL_SAMPLES, &got);
  return got > 1 ? got : 0;
}

std::string CurrentRendererName() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null on failure, from which a std::string must not be built.
  return name != nullptr ? name : "";
}

GLuint StartTextureUpload() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With a buffer left bound here, GL would take the pixel pointers of later uploads as offsets
  // into that buffer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return texture;
}

void AllocateTextureLevels(GLenum internalFormat, GLenum format, GLenum type, int width,
                           int height, int levels) {
  // Asked once, at the first call, and kept for the whole process; that call needs a current
  // context.
  static const bool immutable =
      epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  if (immutable) {
    glTexStorage2D(GL_TEXTURE_2D, levels, internalFormat, width, height);
    return;
  }
  // The default maximum level is far higher, and a mipmapped filter would then find the texture
  // incomplete for lack of the levels below the last one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  for (int level = 0; level < levels; ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internalFormat), width, height, 0,
                 format, type, nullptr);
    // Each side halves rounding down but stays at least 1: 5x2 is followed by 2x1 and then 1x1.
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
  }
}

std::vector<unsigned char> HalveRgbaLevel(const unsigned char* pixels, int width, int height,
                                          int& halfWidth, int& halfHeight) {
  halfWidth = width > 1 ? width / 2 : 1;
  halfHeight = height > 1 ? height / 2 : 1;
  // Where each smaller texel's centre falls between the larger ones, with the weight of the
  // second in 1/256; the same for every row (columns) and every column (rows).
  struct Tap {
    int first, second, weight;
  };
  auto taps = [](int size, int halfSize) {
    std::vector<Tap> out(static_cast<size_t>(halfSize));
    for (int i = 0; i < halfSize; ++i) {
      // Maps the centre of small texel i to a position among the large ones. For size 4 halved to
      // 2, i = 0 gives 0.5: texels 0 and 1 with weight 128. For size 5 halved to 2, it gives 0.75:
      // texels 0 and 1 with weight 192. A side of 1 gives 0, so both taps are texel 0.
      const float at = std::max(0.0f, (i + 0.5f) * size / halfSize - 0.5f);
      const int first = std::min(static_cast<int>(at), size - 1);
      out[i] = Tap{first, std::min(first + 1, size - 1),
                   static_cast<int>((at - first) * 256.0f + 0.5f)};
    }
    return out;
  };
  const std::vector<Tap> columns = taps(width, halfWidth), rows = taps(height, halfHeight);
  // Adding 128 before the shift rounds to the nearest value: 10 and 13 at weight 128 give 10 +
  // (512 >> 8) = 12. With b below a the shifted number can be negative and has to round downwards:
  // 13 and 10 give 13 - 1 = 12 too.
  auto lerp = [](int a, int b, int weight) { return a + (((b - a) * weight + 128) >> 8); };
  std::vector<unsigned char> half(static_cast<size_t>(halfWidth) * halfHeight * 4);
  unsigned char* out = half.data();
  for (const Tap& row : rows) {
    const unsigned char* upper = pixels + static_cast<size_t>(row.first) * width * 4;
    const unsigned char* lower = pixels + static_cast<size_t>(row.second) * width * 4;
    for (const Tap& column : columns) {
      const int a = column.first * 4, b = column.second * 4;
      for (int c = 0; c < 4; ++c) {
        const int top = lerp(upper[a + c], upper[b + c], column.weight);
        const int bottom = lerp(lower[a + c], lower[b + c], column.weight);
        *out++ = static_cast<unsigned char>(lerp(top, bottom, row.weight));
      }
    }
  }
  return half;
}

GLuint UploadRgbaTexture(int width, int height, const unsigned char* pixels, GLint wrap) {
  const GLuint texture = StartTextureUpload();
  int levels = 1;
  // Counts the halvings of the longer side down to 1, so that it agrees with the loop that fills
  // the levels: 5, 2, 1 makes three.
  for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
  AllocateTextureLevels(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height, levels);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The smaller levels are made here rather than by glGenerateMipmap: software GL builds a
  // shader for that at start-up, which costs more than the filtering itself.
  std::vector<unsigned char> level;
  for (int w = width, h = height, n = 1; w > 1 || h > 1; ++n) {
    // w and h go in by value and come back halved through the references. The old level's pixels
    // stay valid during the call, since the result replaces them only after it returns.
    level = HalveRgbaLevel(n == 1 ? pixels : level.data(), w, h, w, h);
    glTexSubImage2D(GL_TEXTURE_2D, n, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}
