// render2d_coverage.cpp -- text bitmaps: coverage textures, and their draws, which the frame
// holds back to draw together (frame_state.h).
#include <epoxy/gl.h>

#include "platform/render/frame_state.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/render/render2d.h"

namespace {

// A two-channel texture drawn 1:1 at whole pixels; data may be null (the texture starts empty).
GLuint NewCoverageTexture(int width, int height, const uint8_t* data) {
  // The calls below name no texture: they act on whichever one is bound to GL_TEXTURE_2D, so the
  // new texture has to stay bound until its parameters are set.
  const GLuint texture = StartTextureUpload();
  AllocateTextureLevels(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, width, height, 1);
  if (data != nullptr) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RG, GL_UNSIGNED_BYTE, data);
  }
  // Only one level is allocated, so the minifying filter must not be GL's default, which reads
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  CheckGLError("text texture");
  return texture;
}

}  // namespace

// The coverage holds two bytes a pixel: 200 x 20 needs 8000 bytes. A shorter vector gives 0, and
// bytes beyond the picture are not read.
unsigned Render2D::CreateCoverageTexture(int width, int height,
                                         const std::vector<uint8_t>& coverage) {
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_ ||
      coverage.size() < static_cast<size_t>(width) * height * 2) {
    return 0;
  }
  return NewCoverageTexture(width, height, coverage.data());
}

unsigned Render2D::CreateCoverageTexture(int width, int height) {
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) return 0;
  return NewCoverageTexture(width, height, nullptr);
}

// Replaces part of the texture in place. Held-back text samples the texture only when it is
// finally drawn, so a write to a part it uses shows in text recorded earlier; CoverageInUse tells
// beforehand.
bool Render2D::WriteCoverage(unsigned texture, int x, int y, int width, int height,
                             const std::vector<uint8_t>& coverage) {
  if (texture == 0 || width <= 0 || height <= 0 ||
      coverage.size() < static_cast<size_t>(width) * height * 2) {
    return false;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With an unpack buffer bound, GL would take the data pointer as an offset into that buffer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Rows are packed without padding. At GL's default alignment of 4, a row three pixels wide (6
  // bytes) would be read as 8 and the rows after it would slant.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RG, GL_UNSIGNED_BYTE,
                  coverage.data());
  CheckGLError("text atlas write");
  return true;
}

void Render2D::DeleteTexture(unsigned texture) {
  if (texture == 0) return;
  frame_.ReleaseTexture(texture);  // a held-back draw from it must not outlive it
  glDeleteTextures(1, &texture);
}

void Render2D::DrawCoveragePart(unsigned texture, int textureWidth, int textureHeight,
                                int partX, int partY, int width, int height, int x, int y,
                                unsigned color, const BlendState& blend) {
  // The texture's size is what places the part within it, so an empty size is turned away before
  // MakeTextQuad gets it.
  if (!frame_.CanHoldText() || texture == 0 || textureWidth <= 0 ||
      textureHeight <= 0) {
    return;
  }
  frame_.HoldText(texture, blend, MakeTextQuad(textureWidth, textureHeight, partX, partY, width,
                                               height, x, y, color));
}

bool Render2D::CoverageDrawnThisFrame(unsigned texture) {
  return frame_.TextDrawnFrom(texture);
}

bool Render2D::CoverageInUse(unsigned texture) { return frame_.TextReads(texture); }
