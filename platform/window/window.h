// window.h -- the SDL window with its OpenGL 3.3 context, frame pacing and keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/gamepad.h"
#include "platform/window/presses.h"

struct SDL_Window;
class Presenter;

class Window {
 public:
  ~Window();

  // Settings taken before Open.
  void SetSize(int width, int height) { width_ = width, height_ = height; }
  void SetTitle(const std::string& utf8) { title_ = utf8; }
  // The samples the game asks for; the window's own choice is samples() once open.
  void SetSamples(int samples) { requestedSamples_ = samples; }
  void SetIcon(bool on) { icon_ = on; }
  // How the window opens: at this size of the player's (0 x 0: the picture's size), kept within
  // the display, and full screen or not. The picture keeps its own size and is scaled to fit.
  void SetOpening(int windowWidth, int windowHeight, bool fullScreen) {
    windowWidth_ = windowWidth, windowHeight_ = windowHeight, fullScreen_ = fullScreen;
  }

  // Opens the window and a GL 3.3 core context, multisampled as ChooseSamples decides (see
  // sample_count.h) when the driver has it.
  // Without GL it prints one line on stderr and returns false.
  bool Open();
  void Close();
  bool hasGL() const { return context_ != nullptr; }
  // Samples per pixel of the picture: 0 without multisampling.
  int samples() const { return samples_; }

  // Shows the back buffer, then waits so that frames come 60 a second. 0, or -1 without GL.
  // Whatever the frame holds back must have been drawn before.
  int Present();
  // Handles pending events; non-zero once the window has been closed.
  int ProcessMessages();
  // At the start of a frame: binds the picture the frame is drawn into (see present.h) and
  // gives its framebuffer; false without GL.
  bool BindPicture(unsigned& framebuffer);

  void SetPacing(bool on) { pacing_ = on; }
  // F11: full screen on the desktop's resolution, or back to the window.
  void ToggleFullScreen();
  // Resizes the window, as a player dragging its border would.
  void Resize(int width, int height);
  // Whether the open window is full screen, and its size when it is not (the size it had before
  // it went full screen, while it is).
  bool IsFullScreen() const;
  void WindowedSize(int& width, int& height) const;
  // The window's own pixels (after scaling) as shown by the last Present, RGBA rows top first.
  // The first call only starts keeping them: tests call it once before drawing.
  std::vector<uint8_t> ReadShownPixels(int& width, int& height);
  void SetCursorVisible(bool visible);
  // Whether an SDL scancode reads as held in this frame: its level as the last ProcessMessages
  // left it, except that every press and release since the frame before is shown for at least
  // one frame, in order (see presses.h).
  bool IsScancodeDown(int scancode) const;
  const Gamepads& gamepads() const { return gamepads_; }

  // The part of the game's 1000 x 600 picture whose top-left is (x, y), y down, as RGBA rows,
  // top row first (a part outside the picture gives nothing). Whatever the frame
  // holds back must have been drawn before.
  std::vector<uint8_t> ReadPixels(int x, int y, int width, int height) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // The window and its context with that many samples, or without when the driver refuses.
  bool OpenWithSamples(int samples);
  void DestroyWindowAndContext();
  void Pace();
  void CaptureShown();

  int width_ = 1000;
  int height_ = 600;
  int windowWidth_ = 0, windowHeight_ = 0;  // as the window opens; 0: the picture's size
  bool fullScreen_ = false;                   // as the window opens
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the size it had before going full screen
  int requestedSamples_ = 0;
  int samples_ = 0;
  bool icon_ = false;
  std::string title_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool closed_ = false;
  bool pacing_ = true;
  bool vsync_ = false;
  uint64_t nextFrame_ = 0;  // performance-counter time the next frame is due
  int fastSwaps_ = 0;       // swaps that returned at once although vsync was asked for
  Gamepads gamepads_;
  Presses<512> keyPresses_;  // by SDL scancode (SDL_NUM_SCANCODES); settled by ProcessMessages
  bool capture_ = false;
  std::vector<uint8_t> shown_;
  int shownWidth_ = 0, shownHeight_ = 0;
  std::unique_ptr<Presenter> presenter_;  // while the context is open
};
