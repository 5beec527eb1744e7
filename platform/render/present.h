// present.h -- the game's picture on its way into the window. While the window has the
// picture's size the game draws straight into the window's back buffer; otherwise into an
// offscreen picture of its own size (multisampled as the window is), which is shown scaled to
// fit the window, its shape kept, with black bars. The window (window/window.cpp) calls this for
// all its OpenGL work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/gl_util.h"  // CurrentRendererName, CurrentSampleCount


class Presenter {
 public:
  // For a picture of width x height with `samples` samples (0: none), in the window whose
  // context is current: sets the viewport to the picture and turns multisampling on.
  Presenter(int width, int height, int samples);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // At the start of a frame, for the window's drawable size: binds the picture (offscreen
  // when the sizes differ and the driver has one) with its viewport. Returns its framebuffer.
  unsigned BindPicture(int drawableWidth, int drawableHeight);
  // Before the swap: scales an offscreen picture into the window's back buffer.
  void Show(int drawableWidth, int drawableHeight);
  // Hands the frame's drawing to GL at once rather than at the swap.
  void HandOver();

  // The picture as RGBA rows, top row first: the part whose top-left is (x, y), y down.
  std::vector<uint8_t> ReadPicture(int x, int y, int width, int height);
  // The window's back buffer as it will be shown, drawableWidth x drawableHeight.
  std::vector<uint8_t> ReadWindow(int drawableWidth, int drawableHeight);

 private:
  bool UseOffscreen(int drawableWidth, int drawableHeight);
  // After a read: the picture's framebuffer bound for drawing again, as after BindPicture.
  void BindPictureForDrawing();
  void ReleaseOffscreen();

  int width_, height_, samples_;
  bool offscreen_ = false;
  unsigned drawFbo_ = 0, drawColor_ = 0, drawDepth_ = 0;  // multisampled picture
  unsigned resolveFbo_ = 0, resolveColor_ = 0;          // single-sampled copy for scaling
  unsigned scaleProgram_ = 0, scaleVao_ = 0;
  int scalePicture_ = -1;  // the scaling program's uniform
};
