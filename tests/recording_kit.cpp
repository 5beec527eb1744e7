// recording_kit.cpp -- the logging kit of the game-code tests.
#include "recording_kit.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/flow.h"
#include "platform/text/sjis.h"

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

RecordingKit::RecordingKit() : log_(1) {}

// ---- Formatting ----

std::string RecordingKit::Num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string RecordingKit::Numf(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string RecordingKit::V(Vec3 v) {
  return "(" + Numf(v.x) + ", " + Numf(v.y) + ", " + Numf(v.z) + ")";
}

std::string RecordingKit::Hex(unsigned color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06x", color);
  return buf;
}


// ---- Script ----

void RecordingKit::HoldKey(int key, int fromFrame, int toFrame) {
  holds_.push_back(Hold{key, fromFrame, toFrame});
}

void RecordingKit::QueueRandom(std::vector<int> values) {
  randoms_.insert(randoms_.end(), values.begin(), values.end());
}

void RecordingKit::SetTextWidth(const std::string& utf8Text, int width) {
  widths_[utf8Text] = width;
}

void RecordingKit::CloseWindowAtFrame(int frame) { closeFrame_ = frame; }

void RecordingKit::FailLoadsMatching(const std::string& pathPart) {
  failingLoads_.push_back(pathPart);
}

// ---- Log ----

void RecordingKit::Log(const std::string& line) { log_[frame_].push_back(line); }

const std::vector<std::string>& RecordingKit::Calls(int frame) const {
  static const std::vector<std::string> none;
  if (frame < 0 || frame >= static_cast<int>(log_.size())) return none;
  return log_[frame];
}

std::vector<std::string> RecordingKit::Calls(int frame, const std::string& op) const {
  std::vector<std::string> out;
  for (const std::string& line : Calls(frame)) {
    if (line.compare(0, op.size(), op) == 0 && (line.size() == op.size() || line[op.size()] == ' '))
      out.push_back(line);
  }
  return out;
}

std::vector<std::string> RecordingKit::Output(int frame) const {
  std::vector<std::string> out;
  for (const std::string& line : Calls(frame)) {
    if (line.rfind("IsKeyDown ", 0) == 0 || line.rfind("RandomUpTo ", 0) == 0) continue;
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> RecordingKit::AllCalls(const std::string& op) const {
  std::vector<std::string> out;
  for (int f = 0; f < static_cast<int>(log_.size()); ++f) {
    for (const std::string& line : Calls(f, op)) out.push_back("frame " + std::to_string(f) + ": " + line);
  }
  return out;
}

int RecordingKit::NewHandle(const std::string& path) {
  for (const std::string& part : failingLoads_) {
    if (path.find(part) != std::string::npos) return -1;
  }
  return nextHandle_++;
}

// ---- Window and frame ----

void RecordingKit::SetScreenMode(int width, int height, int colorBits, int refreshRate) {
  if (!logging_) return;
  Log("SetScreenMode " + std::to_string(width) + ", " + std::to_string(height) + ", " +
      std::to_string(colorBits) + ", " + std::to_string(refreshRate));
}
void RecordingKit::SetLogOutputEnabled(int enabled) {
  if (!logging_) return;
  Log("SetLogOutputEnabled " + std::to_string(enabled));
}
void RecordingKit::SetWindowTitle(const char* title) {
  if (!logging_) return;
  Log("SetWindowTitle " + Quote(Cp932ToUtf8(title)));
}
void RecordingKit::SetWindowIcon(int resourceId) {
  if (!logging_) return;
  Log("SetWindowIcon " + std::to_string(resourceId));
}
void RecordingKit::SetAntiAliasing(int samples, int quality) {
  if (!logging_) return;
  Log("SetAntiAliasing " + std::to_string(samples) + ", " + std::to_string(quality));
}
void RecordingKit::ChangeWindowMode(int windowed) {
  if (!logging_) return;
  Log("ChangeWindowMode " + std::to_string(windowed));
}
int RecordingKit::InitLibrary() {
  if (!logging_) return 0;
  Log("InitLibrary -> 0");
  return 0;
}
void RecordingKit::SetDrawTarget(int target) {
  if (!logging_) return;
  Log("SetDrawTarget " + std::to_string(target));
}
void RecordingKit::SetScreenScalingFilter(int mode) {
  if (!logging_) return;
  Log("SetScreenScalingFilter " + std::to_string(mode));
}
void RecordingKit::SetMouseCursorVisible(int visible) {
  if (!logging_) return;
  Log("SetMouseCursorVisible " + std::to_string(visible));
}
int RecordingKit::PresentFrame() {
  ++frame_;
  if (!logging_) return 0;
  log_.resize(frame_ + 1);
  Log("PresentFrame -> 0");
  return 0;
}
int RecordingKit::ProcessWindowMessages() {
  int result = frame_ >= closeFrame_ ? 1 : 0;
  if (!logging_) return result;
  Log("ProcessWindowMessages -> " + std::to_string(result));
  return result;
}
int RecordingKit::ClearFrame() {
  if (!logging_) return 0;
  Log("ClearFrame -> 0");
  return 0;
}
int RecordingKit::EndLibrary() {
  ended_ = true;
  if (!logging_) return 0;
  Log("EndLibrary");
  return 0;
}

// ---- 2D ----

int RecordingKit::LoadImage(const char* path, int flags) {
  int h = NewHandle(path);
  if (!logging_) return h;
  Log("LoadImage " + Quote(path) + ", " + std::to_string(flags) + " -> " + std::to_string(h));
  return h;
}
void RecordingKit::DrawImageRotated(int x, int y, double scale, double angle, int image,
                                    int transparent, int mirror) {
  if (!logging_) return;
  Log("DrawImageRotated " + std::to_string(x) + ", " + std::to_string(y) + ", " + Num(scale) +
      ", " + Num(angle) + ", " + std::to_string(image) + ", " + std::to_string(transparent) +
      ", " + std::to_string(mirror));
}
void RecordingKit::DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, int fill) {
  if (!logging_) return;
  Log("DrawRectangle " + std::to_string(x1) + ", " + std::to_string(y1) + ", " +
      std::to_string(x2) + ", " + std::to_string(y2) + ", " + Hex(color) + ", " +
      std::to_string(fill));
}
void RecordingKit::SetBlendMode(int mode, int parameter) {
  if (!logging_) return;
  Log("SetBlendMode " + std::to_string(mode) + ", " + std::to_string(parameter));
}
int RecordingKit::CreateFontToHandle(const char* face, int size, int thickness, int fontType,
                                     int charset, int outlineSize, int italic, int reuseHandle) {
  int h = NewHandle(face);
  if (!logging_) return h;
  Log("CreateFontToHandle " + Quote(face) + ", " + std::to_string(size) + ", " +
      std::to_string(thickness) + ", " + std::to_string(fontType) + ", " +
      std::to_string(charset) + ", " + std::to_string(outlineSize) + ", " +
      std::to_string(italic) + ", " + std::to_string(reuseHandle) + " -> " + std::to_string(h));
  return h;
}
void RecordingKit::DrawText(int x, int y, unsigned color, int font, const char* format,
                            const char* text) {
  (void)format;
  if (!logging_) {
    textBytes_ += std::strlen(text);  // read to its end, for the address sanitizer
    return;
  }
  Log("DrawFormattedText " + std::to_string(x) + ", " + std::to_string(y) + ", " + Hex(color) +
      ", " + std::to_string(font) + ", " + Quote(Cp932ToUtf8(text)));
}
int RecordingKit::MeasureText(int font, const char* format, const char* text) {
  (void)format;
  const int bytes = static_cast<int>(std::strlen(text));
  if (!logging_ && widths_.empty()) return bytes * 10;
  const std::string utf8 = Cp932ToUtf8(text);
  auto it = widths_.find(utf8);
  int w = it != widths_.end() ? it->second : bytes * 10;
  if (!logging_) return w;
  Log("MeasureFormattedText " + std::to_string(font) + ", " + Quote(utf8) + " -> " +
      std::to_string(w));
  return w;
}

// ---- 3D ----

int RecordingKit::LoadModel(const char* path) {
  int h = NewHandle(path);
  if (!logging_) return h;
  Log("LoadModel " + Quote(path) + " -> " + std::to_string(h));
  return h;
}
void RecordingKit::SetModelPosition(int model, Vec3 position) {
  if (!logging_) return;
  Log("SetModelPosition " + std::to_string(model) + ", " + V(position));
}
void RecordingKit::SetModelScale(int model, Vec3 scale) {
  if (!logging_) return;
  Log("SetModelScale " + std::to_string(model) + ", " + V(scale));
}
void RecordingKit::SetModelRotation(int model, Vec3 radians) {
  if (!logging_) return;
  Log("SetModelRotation " + std::to_string(model) + ", " + V(radians));
}
void RecordingKit::SetModelOpacity(int model, float opacity) {
  if (!logging_) return;
  Log("SetModelOpacity " + std::to_string(model) + ", " + Numf(opacity));
}
void RecordingKit::DrawModel(int model) {
  if (!logging_) return;
  Log("DrawModel " + std::to_string(model));
}
void RecordingKit::SetCameraLookAt(Vec3 position, Vec3 target) {
  if (!logging_) return;
  Log("SetCameraLookAt " + V(position) + ", " + V(target));
}

// ---- Lights and shadows ----

namespace {
std::string C(ColorF c) {
  return "(" + RecordingKit::Numf(c.r) + ", " + RecordingKit::Numf(c.g) + ", " +
         RecordingKit::Numf(c.b) + ", " + RecordingKit::Numf(c.a) + ")";
}
}  // namespace

void RecordingKit::SetDefaultLightEnabled(int enabled) {
  if (!logging_) return;
  Log("SetDefaultLightEnabled " + std::to_string(enabled));
}
void RecordingKit::SetDefaultLightDirection(Vec3 direction) {
  if (!logging_) return;
  Log("SetDefaultLightDirection " + V(direction));
}
void RecordingKit::SetDefaultLightDiffuse(ColorF color) {
  if (!logging_) return;
  Log("SetDefaultLightDiffuse " + C(color));
}
void RecordingKit::SetDefaultLightSpecular(ColorF color) {
  if (!logging_) return;
  Log("SetDefaultLightSpecular " + C(color));
}
void RecordingKit::SetDefaultLightAmbient(ColorF color) {
  if (!logging_) return;
  Log("SetDefaultLightAmbient " + C(color));
}
int RecordingKit::CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle,
                                  float innerAngle, float range, float atten0, float atten1,
                                  float atten2) {
  int h = NewHandle("spotlight");
  if (!logging_) return h;
  Log("CreateSpotLight " + V(position) + ", " + V(direction) + ", " + Numf(outerAngle) + ", " +
      Numf(innerAngle) + ", " + Numf(range) + ", " + Numf(atten0) + ", " + Numf(atten1) + ", " +
      Numf(atten2) + " -> " + std::to_string(h));
  return h;
}
void RecordingKit::SetLightEnabled(int light, int enabled) {
  if (!logging_) return;
  Log("SetLightEnabled " + std::to_string(light) + ", " + std::to_string(enabled));
}
void RecordingKit::SetLightPosition(int light, Vec3 position) {
  if (!logging_) return;
  Log("SetLightPosition " + std::to_string(light) + ", " + V(position));
}
void RecordingKit::SetLightDirection(int light, Vec3 direction) {
  if (!logging_) return;
  Log("SetLightDirection " + std::to_string(light) + ", " + V(direction));
}
int RecordingKit::CreateShadowMap(int width, int height) {
  int h = NewHandle("shadowmap");
  if (!logging_) return h;
  Log("CreateShadowMap " + std::to_string(width) + ", " + std::to_string(height) + " -> " +
      std::to_string(h));
  return h;
}
void RecordingKit::SetShadowLightDirection(int shadowMap, Vec3 direction) {
  if (!logging_) return;
  Log("SetShadowLightDirection " + std::to_string(shadowMap) + ", " + V(direction));
}
void RecordingKit::SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) {
  if (!logging_) return;
  Log("SetShadowArea " + std::to_string(shadowMap) + ", " + V(corner1) + ", " + V(corner2));
}
void RecordingKit::BeginShadowMapPass(int shadowMap) {
  if (!logging_) return;
  Log("BeginShadowMapPass " + std::to_string(shadowMap));
}
void RecordingKit::EndShadowMapPass() {
  if (!logging_) return;
  Log("EndShadowMapPass");
}
void RecordingKit::UseShadowMap(int slot, int shadowMap) {
  if (!logging_) return;
  Log("UseShadowMap " + std::to_string(slot) + ", " + std::to_string(shadowMap));
}

// ---- Sound ----

int RecordingKit::LoadSound(const char* path, int bufferCount, int reuseHandle) {
  int h = NewHandle(path);
  if (!logging_) return h;
  Log("LoadSound " + Quote(path) + ", " + std::to_string(bufferCount) + ", " +
      std::to_string(reuseHandle) + " -> " + std::to_string(h));
  return h;
}
void RecordingKit::StartSound(int sound, int playType, int fromTop) {
  if (!logging_) return;
  Log("StartSound " + std::to_string(sound) + ", " + std::to_string(playType) + ", " +
      std::to_string(fromTop));
}
void RecordingKit::StopSound(int sound) {
  if (!logging_) return;
  Log("StopSound " + std::to_string(sound));
}
void RecordingKit::SetSoundVolume(int volume, int sound) {
  if (!logging_) return;
  Log("SetSoundVolume " + std::to_string(volume) + ", " + std::to_string(sound));
}
int RecordingKit::GetSoundFrequency(int sound) {
  int hz = sound == -1 ? -1 : soundFrequency_;
  if (!logging_) return hz;
  Log("GetSoundFrequency " + std::to_string(sound) + " -> " + std::to_string(hz));
  return hz;
}
void RecordingKit::SetSoundFrequency(int frequency, int sound) {
  if (!logging_) return;
  Log("SetSoundFrequency " + std::to_string(frequency) + ", " + std::to_string(sound));
}

// ---- Input and random numbers ----

int RecordingKit::Held(int keyCode) const {
  int held = 0;
  for (const Hold& h : holds_) {
    if (h.key == keyCode && frame_ >= h.from && frame_ <= h.to) held = 1;
  }
  return held;
}

int RecordingKit::IsKeyDown(int keyCode) {
  const int held = Held(keyCode);
  if (!logging_) return held;
  Log("IsKeyDown " + std::to_string(keyCode) + " -> " + std::to_string(held));
  return held;
}

int RecordingKit::IsAddedKeyDown(int keyCode) {
  const int held = Held(keyCode);
  if (!logging_) return held;
  if (addedKeyLog_.size() <= static_cast<size_t>(frame_)) addedKeyLog_.resize(frame_ + 1);
  addedKeyLog_[frame_].push_back("IsAddedKeyDown " + std::to_string(keyCode) + " -> " +
                                 std::to_string(held));
  return held;
}

const std::vector<std::string>& RecordingKit::AddedKeyReads(int frame) const {
  static const std::vector<std::string> none;
  if (frame < 0 || frame >= static_cast<int>(addedKeyLog_.size())) return none;
  return addedKeyLog_[frame];
}

int RecordingKit::RandomUpTo(int n) {
  int v = 0;
  if (!randoms_.empty()) {
    v = std::clamp(randoms_.front(), 0, std::max(n, 0));
    randoms_.pop_front();
  }
  if (!logging_) return v;
  Log("RandomUpTo " + std::to_string(n) + " -> " + std::to_string(v));
  return v;
}

// ---- GameRun ----

GameRun::GameRun(bool startUp) {
  char templ[] = "/tmp/tesvari-test-XXXXXX";
  dir_ = ::mkdtemp(templ);
  oldDir_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);
  if (startUp) StartUp();
}

GameRun::~GameRun() {
  std::filesystem::current_path(oldDir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void GameRun::StartUp(const GameTexts& texts) {
  ctx_ = std::make_unique<GameContext>(kit, &kit);
  ctx_->texts = texts;
  ::StartUp(*ctx_);
}

bool GameRun::RunToFrame(int frame) {
  while (running_ && kit.frame() < frame) running_ = RunFrame(*ctx_);
  return running_;
}
