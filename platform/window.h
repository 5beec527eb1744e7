// window.h -- the SDL window with its OpenGL 3.3 context, frame pacing and keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

class Window {
 public:
  ~Window();

  // Settings taken before Open.
  void SetSize(int width, int height) { width_ = width, height_ = height; }
  void SetTitle(const std::string& utf8) { title_ = utf8; }
  void SetSamples(int samples) { samples_ = samples; }
  void SetIcon(bool on) { icon_ = on; }

  // Opens the window and a GL 3.3 core context (with multisampling when the driver has it).
  // Without GL it prints one line on stderr and returns false.
  bool Open();
  void Close();
  bool hasGL() const { return context_ != nullptr; }

  // Shows the back buffer, then waits so that frames come 60 a second. 0, or -1 without GL.
  int Present();
  // Handles pending events; non-zero once the window has been closed.
  int ProcessMessages();
  int Clear();

  void SetPacing(bool on) { pacing_ = on; }
  void SetCursorVisible(bool visible);
  // Held now, for an SDL scancode.
  bool IsScancodeDown(int scancode) const;

  // The back buffer as RGBA rows, top row first.
  std::vector<uint8_t> ReadPixels() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Pace();

  int width_ = 1000;
  int height_ = 600;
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
};

// The game's 64 x 64 window icon, drawn in code: RGBA, rows top first.
std::vector<uint8_t> MakeGameIcon();
