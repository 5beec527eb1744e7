// The mipmap levels the kit makes for images are the ones GL itself would make: read back
// from the driver's glGenerateMipmap on the same pixels.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/render/gl_util.h"
#include "platform/real_kit.h"
#include "test_kit.h"

namespace {

std::vector<unsigned char> ReadLevel(GLuint texture, int level, int& width, int& height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Across, then down, each step rounded: the mean of 200, 201, 203, 200 comes out as 202.
TEST(Mipmaps, HalvingAveragesInTwoRoundedSteps) {
  const unsigned char pixels[] = {0, 255, 10, 200, 255, 0, 11, 201,  //
                                  0, 255, 10, 203, 255, 0, 12, 200};
  int w = 0, h = 0;
  const std::vector<unsigned char> half = HalveRgbaLevel(pixels, 2, 2, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(half, (std::vector<unsigned char>{128, 128, 11, 202}));
  const unsigned char one[] = {1, 2, 3, 4};
  EXPECT_EQ(HalveRgbaLevel(one, 1, 1, w, h), (std::vector<unsigned char>{1, 2, 3, 4}));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

// Sizes of the game's images that are drawn smaller than they are, and others. Levels made
// from an odd size are only checked for their size: GL leaves their filter to the driver.
TEST(Mipmaps, TheLevelsAreTheDriversOwn) {
  RealKit kit;
  ASSERT_EQ(StartTestKit(kit), 0) << "no GL 3.3 context; run under xvfb-run";
  std::mt19937 random(15);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{512, 512}, Size{320, 320}, Size{120, 76}, Size{64, 2}}) {
    std::vector<unsigned char> pixels(static_cast<size_t>(size.width) * size.height * 4);
    for (unsigned char& p : pixels) p = static_cast<unsigned char>(random() & 0xFF);
    const GLuint ours = UploadRgbaTexture(size.width, size.height, pixels.data(), GL_REPEAT);
    GLuint theirs = StartTextureUpload();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    bool evenSoFar = true;
    for (int level = 1, w = size.width, h = size.height; w > 1 || h > 1; ++level) {
      evenSoFar = evenSoFar && (w == 1 || w % 2 == 0) && (h == 1 || h % 2 == 0);
      int ow = 0, oh = 0, tw = 0, th = 0;
      const std::vector<unsigned char> a = ReadLevel(ours, level, ow, oh);
      const std::vector<unsigned char> b = ReadLevel(theirs, level, tw, th);
      ASSERT_EQ(ow, tw) << size.width << "x" << size.height << " level " << level;
      ASSERT_EQ(oh, th) << size.width << "x" << size.height << " level " << level;
      if (evenSoFar) {
        EXPECT_TRUE(a == b) << size.width << "x" << size.height << " level " << level;
      }
      w = ow, h = oh;
    }
    glDeleteTextures(1, &ours);
    glDeleteTextures(1, &theirs);
  }
  kit.EndLibrary();
}

}  // namespace
