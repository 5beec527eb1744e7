// window.cpp -- the SDL window, its GL context, 60 Hz pacing and the keyboard.
#include "platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Opens a window with a GL context, spaces its swaps 60 to the second, gathers closing events and
// key states, and clears or reads back the window's own framebuffer. Open has to succeed first:
// until then Clear and Present return -1 and ReadPixels gives no rows. Present takes its rhythm
// either from the display or from Pace, as vsync_ says, and may move from the first to the second
// while running.
constexpr double kFrameRate = 60.0;

bool DisplayRunsAt60(SDL_Window* window) {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  // SDL gives the rate as a whole number, so a 59.94 Hz display can appear as 59.
  return mode.refresh_rate == 59 || mode.refresh_rate == 60;
}

}  // namespace

Window::~Window() { Close(); }

bool Window::Open() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "tesvari: no window: %s\n", SDL_GetError());
    return false;
  }
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  // Ask for multisampling first; a driver without it still gets a window.
  for (int samples : {samples_, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width_, height_, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr) break;
    // The pixel format is fixed when a window is made, so trying without multisampling takes a new
    // window.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (samples <= 1) break;
  }
  if (context_ == nullptr) {
    std::fprintf(stderr, "tesvari: no OpenGL 3.3 context: %s\n", SDL_GetError());
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);

  if (icon_) {
    std::vector<uint8_t> pixels = MakeGameIcon();
    // The surface borrows the memory of pixels, which therefore has to outlive it; SDL keeps its
    // own copy of the icon.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 64, 64, 32, 64 * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }

  // Vsync holds 60 Hz only where the display runs at 60 Hz; elsewhere the timer does.
  vsync_ = DisplayRunsAt60(window_) && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);

  glViewport(0, 0, width_, height_);
  glEnable(GL_MULTISAMPLE);
  return true;
}

void Window::Close() {
  // The context goes before its window, and the cleared pointers let the destructor call Close
  // again after an explicit one.
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

void Window::Pace() {
  const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
  const uint64_t period = static_cast<uint64_t>(std::llround(ticksPerSecond / kFrameRate));
  uint64_t now = SDL_GetPerformanceCounter();
  // Four periods are about 67 ms; a smaller delay is caught up by the frames that follow.
  if (nextFrame_ == 0 || now > nextFrame_ + 4 * period) {
    // First frame, or far behind (a stall): start counting afresh rather than rushing.
    nextFrame_ = now + period;
    return;
  }
  while (now < nextFrame_) {
    const double msLeft = (nextFrame_ - now) * 1000.0 / ticksPerSecond;
    if (msLeft > 2.0) {
      // A sleep may overrun, so it stops short: with 10 ms left it asks for 8, and the last 2 ms
      // pass in zero delays that only yield.
      SDL_Delay(static_cast<Uint32>(msLeft - 1.5));
    } else {
      SDL_Delay(0);
    }
    now = SDL_GetPerformanceCounter();
  }
  // Counts from the due time, not from now, so delays do not add up: after a frame 3 ms late the
  // next wait is about 13.7 ms.
  nextFrame_ += period;
}

int Window::Present() {
  if (context_ == nullptr) return -1;
  // The timer waits before the swap, so the finished picture appears when its frame is due.
  if (pacing_ && !vsync_) Pace();
  const uint64_t before = SDL_GetPerformanceCounter();
  SDL_GL_SwapWindow(window_);
  if (pacing_ && vsync_) {
    // A driver may accept vsync and not wait; after a run of instant swaps use the timer.
    const double ms = (SDL_GetPerformanceCounter() - before) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    // One swap that really waits sets the count back to 0; it takes 31 instant ones in a row to
    // give up vsync.
    fastSwaps_ = ms < 0.5 ? fastSwaps_ + 1 : 0;
    if (fastSwaps_ > 30) {
      vsync_ = false;
      SDL_GL_SetSwapInterval(0);
    }
  }
  return 0;
}

int Window::ProcessMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) closed_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      closed_ = true;
    }
  }
  return closed_ ? 1 : 0;
}

int Window::Clear() {
  if (context_ == nullptr) return -1;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  // glClear respects the depth mask, so with depth writes left off the old depths would survive.
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 0;
}

void Window::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool Window::IsScancodeDown(int scancode) const {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  // SDL refreshes this array while events are pumped, so the answer is as recent as the last
  // ProcessMessages.
  return keys != nullptr && scancode >= 0 && scancode < count && keys[scancode] != 0;
}

std::vector<uint8_t> Window::ReadPixels() const {
  std::vector<uint8_t> rows;
  if (context_ == nullptr) return rows;
  std::vector<uint8_t> upsideDown(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Read before Present: a swap leaves the back buffer's contents undefined.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
  rows.resize(upsideDown.size());
  const size_t stride = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    // GL returns the bottom row first; at height 600, row 0 here comes from row 599.
    std::copy_n(&upsideDown[(height_ - 1 - y) * stride], stride, &rows[y * stride]);
  }
  return rows;
}

std::vector<uint8_t> MakeGameIcon() {
  // A red ball on a dark road with a white centre line: the game in one picture.
  std::vector<uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &px[(y * 64 + x) * 4];
      const double cx = x - 31.5, cy = y - 31.5;
      const double corner = std::fmax(std::fabs(cx), std::fabs(cy));
      // The centre lies between pixels 31 and 32, so the outermost ring is at distance 31.5 and
      // becomes transparent.
      double r = 40, g = 44, b = 56, a = corner < 31.5 ? 255 : 0;
      if (std::fabs(cx) < 2.0 && (y / 8) % 2 == 0) r = g = b = 235;  // centre line
      const double bx = x - 40.0, by = y - 24.0, d = std::sqrt(bx * bx + by * by);
      if (d < 16.0) {
        // Brightest towards the upper left; the middle of the ball has shade 0.55 + 0.45 * 0.3 =
        // 0.685.
        const double shade = 0.55 + 0.45 * std::fmax(0.0, (-bx - by) / 22.0 + 0.3);
        r = 230 * shade, g = 40 * shade, b = 40 * shade;
        if (d > 14.5) r = g = b = 20;  // outline
      }
      p[0] = static_cast<uint8_t>(std::fmin(255.0, r));
      p[1] = static_cast<uint8_t>(std::fmin(255.0, g));
      p[2] = static_cast<uint8_t>(std::fmin(255.0, b));
      p[3] = static_cast<uint8_t>(a);
    }
  }
  return px;
}
