// window.cpp -- the SDL window, its GL context, 60 Hz pacing and the keyboard.
#include "platform/window/window.h"

#include "platform/out_of_memory.h"
#include "platform/render/gl_checks.h"
#include "platform/render/present.h"
#include "platform/window/icon.h"
#include "platform/window/quit_watch.h"
#include "platform/window/sample_count.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr double kFrameRate = 60.0;
// How early the frame wait stops sleeping: more than a sleep's usual lateness.
constexpr double kSpinMicroseconds = 200.0;

bool DisplayRunsAt60(SDL_Window* window) {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  return mode.refresh_rate == 59 || mode.refresh_rate == 60;
}

// Wayland's client library prints a line of its own for every display it cannot reach (with
// no XDG_RUNTIME_DIR, one each time SDL looks for one); the game says in its own line that
// there is no display. SDL loads the same library later and finds the handler set.
void IgnoreWaylandLog(const char*, va_list) {}

void QuietDisplayLibraries() {
  void* wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (wayland == nullptr) return;
  using SetHandler = void (*)(decltype(&IgnoreWaylandLog));
  auto set = reinterpret_cast<SetHandler>(::dlsym(wayland, "wl_log_set_handler_client"));
  if (set != nullptr) set(&IgnoreWaylandLog);
}

// Starts SDL's video. With no display SDL falls back to drivers that show nothing (offscreen,
// dummy), and the game would run unseen at full speed: those only when the player chose one
// by SDL_VIDEODRIVER.
bool StartVideo() {
  constexpr Uint32 kParts = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;
  QuietDisplayLibraries();
  // SDL's X11 start fails now and then when video is started again within one process (as the
  // tests do), and SDL then falls back to an unseen driver; a display that is really missing
  // fails every time.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (SDL_InitSubSystem(kParts) != 0) {
      std::fprintf(stderr, "tesvari: no window: %s\n", SDL_GetError());
      return false;
    }
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen = driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                                              SDL_strcasecmp(driver, "dummy") == 0);
    if (!unseen || (chosen != nullptr && chosen[0] != '\0')) return true;
    SDL_QuitSubSystem(kParts);
  }
  std::fprintf(stderr, "tesvari: no display found: start the game in a desktop session\n");
  return false;
}

}  // namespace

Window::~Window() { Close(); }

bool Window::Open() {
  const DoingNow doing("opening the window and its OpenGL context");
  if (!StartVideo()) return false;
  // Controllers are a bonus: the game runs without them.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  if (GLChecksWanted()) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);

  // The renderer is known only once a context exists: the window opens without multisampling
  // (what software GL gets) unless TESVARI_MSAA says otherwise, and opens again with the
  // game's samples where the renderer turns out to be hardware.
  const int override = SampleOverride(std::getenv("TESVARI_MSAA"));
  bool opened = OpenWithSamples(override >= 0 ? override : 0);
  if (opened && override < 0) {
    const int wanted = ChooseSamples(requestedSamples_, CurrentRendererName(), -1);
    if (wanted > 1) {
      DestroyWindowAndContext();
      opened = OpenWithSamples(wanted);
    }
  }
  if (!opened) {
    std::fprintf(stderr, "tesvari: no OpenGL 3.3 context: %s\n", SDL_GetError());
    return false;
  }
  StartGLChecks();
  WatchQuitSignals();  // Xlib is loaded now

  if (icon_) {
    std::vector<uint8_t> pixels = MakeGameIcon();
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

  presenter_ = std::make_unique<Presenter>(width_, height_, samples_);
  return true;
}

bool Window::OpenWithSamples(int samples) {
  // The player's size, but no larger than the display (a setting kept on a larger one).
  int w = windowWidth_ > 0 ? windowWidth_ : width_;
  int h = windowHeight_ > 0 ? windowHeight_ : height_;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    w = std::min(w, usable.w);
    h = std::min(h, usable.h);
  }
  windowedWidth_ = w;
  windowedHeight_ = h;
  const Uint32 full = fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  // A driver without multisampling still gets a window.
  for (int tried : {samples, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, tried > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, tried > 1 ? tried : 0);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | full);
    if (window_ != nullptr) context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr) {
      SDL_GL_MakeCurrent(window_, context_);
      samples_ = CurrentSampleCount();
      return true;
    }
    DestroyWindowAndContext();
    if (tried <= 1) break;
  }
  return false;
}

void Window::DestroyWindowAndContext() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

void Window::Close() {
  gamepads_.CloseAll();
  presenter_.reset();  // its GL objects go with the context still current
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

void Window::Pace() {
  const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
  const uint64_t period = static_cast<uint64_t>(std::llround(ticksPerSecond / kFrameRate));
  uint64_t now = SDL_GetPerformanceCounter();
  if (nextFrame_ == 0 || now > nextFrame_ + 4 * period) {
    // First frame, or far behind (a stall): start counting afresh rather than rushing.
    nextFrame_ = now + period;
    return;
  }
  // Sleep to within a fraction of a millisecond of the frame's time, then yield until it comes:
  // a wait that spins for milliseconds burns a core that software GL's threads, still drawing
  // the frame, and the rest of the machine could use.
  while (now < nextFrame_) {
    const double usLeft = (nextFrame_ - now) * 1e6 / ticksPerSecond;
    if (usLeft > kSpinMicroseconds) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(static_cast<int64_t>(usLeft - kSpinMicroseconds)));
    } else {
      std::this_thread::yield();
    }
    now = SDL_GetPerformanceCounter();
  }
  nextFrame_ += period;
}

int Window::Present() {
  if (context_ == nullptr) return -1;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  presenter_->Show(w, h);
  if (capture_) CaptureShown();
  if (pacing_ && !vsync_) {
    // Software GL draws a frame's picture only once it is handed over: hand it over now, so
    // that the picture is drawn while the wait for the frame's time goes on, not after it.
    presenter_->HandOver();
    Pace();
  }
  const uint64_t before = SDL_GetPerformanceCounter();
  SDL_GL_SwapWindow(window_);
  if (pacing_ && vsync_) {
    // A driver may accept vsync and not wait; after a run of instant swaps use the timer.
    const double ms = (SDL_GetPerformanceCounter() - before) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    fastSwaps_ = ms < 0.5 ? fastSwaps_ + 1 : 0;
    if (fastSwaps_ > 30) {
      vsync_ = false;
      SDL_GL_SetSwapInterval(0);
    }
  }
  return 0;
}

int Window::ProcessMessages() {
  static_assert(SDL_NUM_SCANCODES == 512, "keyPresses_ holds one entry per SDL scancode");
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    gamepads_.HandleEvent(event);
    // A key repeat is no new press: the key is held and reads so anyway.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      keyPresses_.Down(event.key.keysym.scancode);
    } else if (event.type == SDL_KEYUP) {
      keyPresses_.Up(event.key.keysym.scancode);
    }
    if (event.type == SDL_QUIT) closed_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      closed_ = true;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F11 &&
        event.key.repeat == 0) {
      ToggleFullScreen();
    }
  }
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  keyPresses_.Settle([keys, count](int scancode) {
    return keys != nullptr && scancode < count && keys[scancode] != 0;
  });
  gamepads_.Settle();
  if (QuitSignalled()) closed_ = true;  // a hang-up ends the game as a closed window does
  return closed_ ? 1 : 0;
}

bool Window::BindPicture(unsigned& framebuffer) {
  if (context_ == nullptr) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  framebuffer = presenter_->BindPicture(w, h);
  return true;
}

void Window::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool Window::IsScancodeDown(int scancode) const { return keyPresses_.Reads(scancode); }

std::vector<uint8_t> Window::ReadPixels(int x, int y, int width, int height) const {
  if (context_ == nullptr) return {};
  return presenter_->ReadPicture(x, y, width, height);
}

void Window::ToggleFullScreen() {
  if (window_ == nullptr) return;
  const bool full = IsFullScreen();
  if (!full) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::IsFullScreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::WindowedSize(int& width, int& height) const {
  width = windowedWidth_;
  height = windowedHeight_;
  if (window_ != nullptr && !IsFullScreen()) SDL_GetWindowSize(window_, &width, &height);
}

void Window::Resize(int width, int height) {
  if (window_ != nullptr) SDL_SetWindowSize(window_, width, height);
}

void Window::CaptureShown() {
  SDL_GL_GetDrawableSize(window_, &shownWidth_, &shownHeight_);
  shown_ = presenter_->ReadWindow(shownWidth_, shownHeight_);
}

std::vector<uint8_t> Window::ReadShownPixels(int& width, int& height) {
  capture_ = true;  // from now on every Present keeps a copy of what it shows
  width = shownWidth_;
  height = shownHeight_;
  return shown_;
}
