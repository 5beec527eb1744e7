// window.cpp -- the SDL window, its GL context, 60 Hz pacing and the keyboard.
#include "platform/window/window.h"

#include "platform/render/frame_clear.h"
#include "platform/render/gl_checks.h"
#include "platform/render/gl_util.h"
#include "platform/window/icon.h"
#include "platform/window/sample_count.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr double kFrameRate = 60.0;
// How early the frame wait stops sleeping: more than a sleep's usual lateness.
constexpr double kSpinMicroseconds = 200.0;

// The picture as one quad over the viewport, its corners made from the vertex number.
constexpr char kScaleVertexShader[] = R"(#version 330 core
out vec2 uv;
void main() {
  uv = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr char kScaleFragmentShader[] = R"(#version 330 core
in vec2 uv;
out vec4 color;
uniform sampler2D picture;
void main() { color = vec4(texture(picture, uv).rgb, 1.0); }
)";

bool DisplayRunsAt60(SDL_Window* window) {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  return mode.refresh_rate == 59 || mode.refresh_rate == 60;
}

// The bound read buffer's pixels as RGBA rows, top row first (GL counts rows from the bottom),
// from the rectangle whose bottom-left in GL's rows is (x, y).
std::vector<uint8_t> ReadBoundPixels(int width, int height, int x = 0, int y = 0) {
  std::vector<uint8_t> upsideDown(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
  std::vector<uint8_t> rows(upsideDown.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy_n(&upsideDown[(height - 1 - y) * stride], stride, &rows[y * stride]);
  }
  return rows;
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
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const int wanted = ChooseSamples(requestedSamples_, renderer != nullptr ? renderer : "", -1);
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

  glViewport(0, 0, width_, height_);
  glEnable(GL_MULTISAMPLE);
  return true;
}

bool Window::OpenWithSamples(int samples) {
  // A driver without multisampling still gets a window.
  for (int tried : {samples, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, tried > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, tried > 1 ? tried : 0);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width_, height_,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr) {
      SDL_GL_MakeCurrent(window_, context_);
      GLint got = 0;
      glGetIntegerv(GL_SAMPLES, &got);
      samples_ = got > 1 ? got : 0;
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
  if (context_ != nullptr) {
    DropFrameClear();
    ReleaseOffscreen();
    SDL_GL_DeleteContext(context_);
  }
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
  FlushFrameClear();
  if (offscreen_) ShowOffscreen();
  if (capture_) CaptureShown();
  if (pacing_ && !vsync_) {
    // Software GL draws a frame's picture only once it is handed over: hand it over now, so
    // that the picture is drawn while the wait for the frame's time goes on, not after it.
    glFlush();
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
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    gamepads_.HandleEvent(event);
    if (event.type == SDL_QUIT) closed_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      closed_ = true;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F11 &&
        event.key.repeat == 0) {
      ToggleFullScreen();
    }
  }
  return closed_ ? 1 : 0;
}

int Window::Clear() {
  if (context_ == nullptr) return -1;
  offscreen_ = UseOffscreen();
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? drawFbo_ : 0);
  glViewport(0, 0, width_, height_);
  // Carried out by the first drawing or reading of the picture (see frame_clear.h).
  RequestFrameClear(offscreen_ ? drawFbo_ : 0, width_, height_);
  return 0;
}

void Window::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool Window::IsScancodeDown(int scancode) const {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return keys != nullptr && scancode >= 0 && scancode < count && keys[scancode] != 0;
}

std::vector<uint8_t> Window::ReadPixels(int x, int y, int width, int height) const {
  std::vector<uint8_t> rows;
  if (context_ == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ ||
      y + height > height_) {
    return rows;
  }
  FlushFrameClear();
  const int glY = height_ - y - height;
  GLint drawn = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  if (offscreen_) {
    // Multisampled pixels are read through the resolved copy (of the part that is read).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(x, glY, x + width, glY + height, x, glY, x + width, glY + height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
  }
  rows = ReadBoundPixels(width, height, x, glY);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
  return rows;
}

bool Window::UseOffscreen() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w == width_ && h == height_) return false;
  if (drawFbo_ != 0) return true;

  glGenFramebuffers(1, &drawFbo_);
  glGenRenderbuffers(1, &drawColor_);
  glGenRenderbuffers(1, &drawDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_ > 1 ? samples_ : 0, GL_RGBA8, width_,
                                   height_);
  glBindRenderbuffer(GL_RENDERBUFFER, drawDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_ > 1 ? samples_ : 0,
                                   GL_DEPTH_COMPONENT24, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, drawDepth_);
  const bool drawOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  glGenFramebuffers(1, &resolveFbo_);
  glGenTextures(1, &resolveColor_);
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
  const bool resolveOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!drawOk || !resolveOk) {
    ReleaseOffscreen();
    return false;  // drawn at the game's size in the corner rather than not at all
  }
  return true;
}

void Window::ReleaseOffscreen() {
  if (drawFbo_ != 0) glDeleteFramebuffers(1, &drawFbo_);
  if (resolveFbo_ != 0) glDeleteFramebuffers(1, &resolveFbo_);
  if (drawColor_ != 0) glDeleteRenderbuffers(1, &drawColor_);
  if (drawDepth_ != 0) glDeleteRenderbuffers(1, &drawDepth_);
  if (resolveColor_ != 0) glDeleteTextures(1, &resolveColor_);
  if (scaleProgram_ != 0) glDeleteProgram(scaleProgram_);
  if (scaleVao_ != 0) glDeleteVertexArrays(1, &scaleVao_);
  scaleProgram_ = scaleVao_ = 0;
  drawFbo_ = resolveFbo_ = drawColor_ = drawDepth_ = resolveColor_ = 0;
  offscreen_ = false;
}

void Window::ShowOffscreen() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // The largest picture of the game's shape that fits, centred, with black bars elsewhere.
  const double scale = std::min(static_cast<double>(w) / width_, static_cast<double>(h) / height_);
  const int shownW = static_cast<int>(std::lround(width_ * scale));
  const int shownH = static_cast<int>(std::lround(height_ * scale));
  const int x0 = (w - shownW) / 2;
  const int y0 = (h - shownH) / 2;

  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  // A scaled blit into the multisampled window is not allowed: draw the picture as a quad,
  // filtered bilinearly.
  if (scaleProgram_ == 0) {
    scaleProgram_ = CompileProgram("window scaling", kScaleVertexShader, kScaleFragmentShader);
    glGenVertexArrays(1, &scaleVao_);
  }
  glViewport(x0, y0, shownW, shownH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(scaleProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  glUniform1i(glGetUniformLocation(scaleProgram_, "picture"), 0);
  glBindVertexArray(scaleVao_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glViewport(0, 0, w, h);
}

void Window::ToggleFullScreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::Resize(int width, int height) {
  if (window_ != nullptr) SDL_SetWindowSize(window_, width, height);
}

void Window::CaptureShown() {
  SDL_GL_GetDrawableSize(window_, &shownWidth_, &shownHeight_);
  GLint drawn = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  shown_ = ReadBoundPixels(shownWidth_, shownHeight_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
}

std::vector<uint8_t> Window::ReadShownPixels(int& width, int& height) {
  capture_ = true;  // from now on every Present keeps a copy of what it shows
  width = shownWidth_;
  height = shownHeight_;
  return shown_;
}
