// real_kit.cpp -- the real kit's window, frame, keyboard and random-number operations.
#include "platform/real_kit.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "platform/render/frame_state.h"
#include "platform/render/present.h"
#include "platform/render/render2d.h"
#include "platform/render/render3d.h"
#include "platform/sound/sound.h"
#include "kit/sjis.h"
#include "platform/text/text.h"
#include "platform/window/key_table.h"
#include "platform/window/window.h"

namespace {

// The key table's keyboard keys are USB usage numbers, which SDL's scan codes are.
constexpr bool Same(int ours, int sdls) { return ours == sdls; }
static_assert(Same(kUsbB, SDL_SCANCODE_B) && Same(kUsbR, SDL_SCANCODE_R) &&
              Same(kUsbReturn, SDL_SCANCODE_RETURN) && Same(kUsbEscape, SDL_SCANCODE_ESCAPE) &&
              Same(kUsbBackspace, SDL_SCANCODE_BACKSPACE) && Same(kUsbF1, SDL_SCANCODE_F1) &&
              Same(kUsbRight, SDL_SCANCODE_RIGHT) && Same(kUsbLeft, SDL_SCANCODE_LEFT) &&
              Same(kUsbUp, SDL_SCANCODE_UP) && Same(kUsbKeypadEnter, SDL_SCANCODE_KP_ENTER) &&
              Same(kUsbLeftShift, SDL_SCANCODE_LSHIFT),
              "the key table's keyboard keys are SDL's scan codes");

// The random numbers: a Mersenne twister, the same sequence for a seed on every machine.
std::mt19937& Generator() {
  static std::mt19937 generator(5489u);
  return generator;
}

bool seededByHand = false;

}  // namespace

RealKit::RealKit() : window_(std::make_unique<Window>()) {}

RealKit::~RealKit() { EndLibrary(); }

bool RealKit::HasGL() const { return window_ && window_->hasGL(); }

// ---- Settings before InitLibrary ----

void RealKit::SetScreenMode(int width, int height, int, int) { window_->SetSize(width, height); }
void RealKit::SetLogOutputEnabled(int) {}  // the kit keeps no log file
void RealKit::SetWindowTitle(const char* title) { window_->SetTitle(Cp932ToUtf8(title)); }
void RealKit::SetWindowIcon(int resourceId) { window_->SetIcon(resourceId == 101); }
void RealKit::SetAntiAliasing(int samples, int) { window_->SetSamples(samples); }
void RealKit::ChangeWindowMode(int) {}  // always windowed

int RealKit::InitLibrary() {
  if (!seededByHand) {
    Generator().seed(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  // The game reads keys, never typed text, so the X input method needs no table of compose
  // sequences: reading the locale's (thousands of lines) was a tenth of the start-up. A table
  // the player names is still read.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  const bool gl = window_->Open();
  started_ = gl;
  if (gl) {
    // Both parts draw through the frame state: any from before go before it is made anew.
    Stop2DPart();
    Stop3DPart();
    frame_ = std::make_unique<FrameState>(window_->width(), window_->height());
    pictures_ = PictureBudget();  // the pictures of before went with their parts
    Start2DPart();
    Start3DPart();
  }
  // A game that cannot open its window ends at once: no sound device is opened for it.
  if (gl && !soundDisabled_) StartSoundPart();
  return gl ? 0 : -1;
}

void RealKit::SetDrawTarget(int) {}          // always the back buffer
void RealKit::SetScreenScalingFilter(int) {}  // the picture is drawn at its own size
void RealKit::SetMouseCursorVisible(int visible) { window_->SetCursorVisible(visible != 0); }

// ---- Frame ----

int RealKit::PresentFrame() {
  if (presentHook_) presentHook_();
  if (frame_) frame_->PrepareToDraw();
  return window_->Present();
}

int RealKit::ProcessWindowMessages() { return window_->ProcessMessages(); }

int RealKit::ClearFrame() {
  unsigned framebuffer = 0;
  if (!frame_ || !window_->BindPicture(framebuffer)) return -1;
  // Carried out by the first drawing or reading of the picture (see frame_state.h).
  frame_->RequestClear(framebuffer, window_->width(), window_->height());
  return 0;
}

int RealKit::EndLibrary() {
  StoreChangedSettings();
  StopSoundPart();
  // Text the frame still holds back is drawn as the 2D part lets its textures go, and puts back
  // whatever GL state was bound: the 3D part's programs must still be there.
  Stop2DPart();
  Stop3DPart();
  frame_.reset();  // what it still holds back goes with the context
  if (window_) window_->Close();
  SDL_Quit();
  return 0;
}

void RealKit::SetBlendMode(int mode, int parameter) { blend_ = MakeBlendState(mode, parameter); }

// ---- Input and random numbers ----

int RealKit::ReadKey(int keyCode, KeyRead) {
  if (keySource_) return keySource_(keyCode) ? 1 : 0;
  const KeyRow* row = KeyRowOf(keyCode);
  if (row == nullptr) return 0;
  for (UsbKey key : row->keys) {
    if (key != kUsbNone && window_->IsScancodeDown(key)) return 1;
  }
  for (PadControl pad : row->pads) {
    if (pad != kPadNone && window_->gamepads().Reads(pad)) return 1;
  }
  return 0;
}

int RealKit::RandomUpTo(int n) {
  if (n <= 0) return 0;
  // Rejection keeps every value equally likely, without the library's unspecified mapping.
  const uint64_t range = static_cast<uint64_t>(n) + 1;
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % range);
  uint64_t v;
  do {
    v = Generator()();
  } while (v >= limit);
  return static_cast<int>(v % range);
}

// ---- Kept settings ----

void RealKit::KeepSettingsIn(const std::string& path) {
  settingsPath_ = path;
  storedSettings_ = ReadSettings(path);
  settings_ = storedSettings_;
  window_->SetOpening(settings_.windowWidth, settings_.windowHeight, settings_.fullScreen);
}

void RealKit::StoreChangedSettings() {
  if (settingsPath_.empty() || !HasGL()) return;
  settings_.fullScreen = window_->IsFullScreen();
  int w = 0, h = 0;
  window_->WindowedSize(w, h);
  // The game's own size is the default, and so is a size no file could hold.
  const bool own = w == window_->width() && h == window_->height();
  const bool keepable = w >= kMinWindowSide && w <= kMaxWindowSide && h >= kMinWindowSide &&
                        h <= kMaxWindowSide;
  if (own || !keepable) w = h = 0;
  settings_.windowWidth = w;
  settings_.windowHeight = h;
  if (settings_ != storedSettings_ && StoreSettings(settingsPath_, settings_)) {
    storedSettings_ = settings_;
  }
}

// ---- Harness hooks ----

void RealKit::SetKeySource(std::function<int(int)> source) { keySource_ = std::move(source); }
void RealKit::SetPacing(bool on) { window_->SetPacing(on); }
void RealKit::DisableSound() { soundDisabled_ = true; }

void RealKit::SetRasterizing(bool on) {
  if (frame_) frame_->SetRasterizing(on);
}

void RealKit::SeedRandom(unsigned seed) {
  seededByHand = true;
  Generator().seed(seed);
}

std::string RealKit::RendererName() { return HasGL() ? CurrentRendererName() : ""; }

int RealKit::SampleCount() const { return HasGL() ? window_->samples() : 0; }

void RealKit::ResizeWindow(int width, int height) { window_->Resize(width, height); }

std::vector<uint8_t> RealKit::ReadShownPixels(int& width, int& height) {
  return window_->ReadShownPixels(width, height);
}

std::vector<uint8_t> RealKit::ReadPicture(int x, int y, int width, int height) {
  if (frame_) frame_->PrepareToDraw();
  return window_->ReadPixels(x, y, width, height);
}

unsigned RealKit::ReadPixel(int x, int y) {
  if (!HasGL()) return 0;
  // One pixel read back, not the whole picture: pixel tests ask for thousands.
  const std::vector<uint8_t> rows = ReadPicture(x, y, 1, 1);
  if (rows.size() != 4) return 0;
  const uint8_t* p = rows.data();
  return (unsigned{p[0]} << 24) | (unsigned{p[1]} << 16) | (unsigned{p[2]} << 8) | p[3];
}

bool RealKit::SaveScreenshot(const char* path) {
  if (!HasGL()) return false;
  std::vector<uint8_t> rows = ReadPicture(0, 0, window_->width(), window_->height());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      rows.data(), window_->width(), window_->height(), 32, window_->width() * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return false;
  // The back buffer's alpha is not part of the picture.
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  const bool ok = IMG_SavePNG(surface, path) == 0;
  SDL_FreeSurface(surface);
  return ok;
}
