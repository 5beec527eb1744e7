// recording_kit.cpp -- the logging kit of the game-code tests.
#include "recording_kit.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/game_loop.h"
#include "kit/sjis.h"

// Takes the place of the real kit in tests: calls are written as text lines into the log of the
// current frame, while keys, random numbers, text widths and window closing are answered from a
// script the test sets beforehand. PresentFrame moves everything on to the next frame, and the
// frame number both selects the log entry and decides which scripted holds apply. GameRun puts the
// game loop on top of this kit, inside a temporary working directory. The log starts with one
// entry because calls can arrive in frame 0, before any PresentFrame.
RecordingKit::RecordingKit() : log_(1) {}

// ---- Formatting ----

std::string RecordingKit::Num(double v) {
  char buf[64];
  // to_chars gives the shortest text that reads back as the same value, whatever the locale, but
  // adds no terminator; hence the end pointer.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Kept apart from Num because a float widened to double shows extra digits: 0.1f would print as
// 0.10000000149011612.
std::string RecordingKit::Numf(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string RecordingKit::V(Vec3 v) {
  return "(" + Numf(v.x) + ", " + Numf(v.y) + ", " + Numf(v.z) + ")";
}

std::string RecordingKit::C(ColorF c) {
  return "(" + Numf(c.r) + ", " + Numf(c.g) + ", " + Numf(c.b) + ", " + Numf(c.a) + ")";
}

std::string RecordingKit::Hex(unsigned color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06x", color);
  return buf;
}


// ---- Script ----

void RecordingKit::HoldKey(int key, int fromFrame, int toFrame) {
  // Both end frames count as held, see Held.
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

// An out-of-range frame gives an empty list. The reference points into the log, which PresentFrame
// may reallocate, so don't keep it across frames.
const std::vector<std::string>& RecordingKit::Calls(int frame) const {
  static const std::vector<std::string> none;
  if (frame < 0 || frame >= static_cast<int>(log_.size())) return none;
  return log_[frame];
}

std::vector<std::string> RecordingKit::Calls(int frame, const std::string& op) const {
  std::vector<std::string> out;
  for (const std::string& line : Calls(frame)) {
    // The name must match whole: "Draw" does not find "DrawFormattedText 1 2".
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
  // A failing load returns -1 without using up a handle number.
  for (const std::string& part : failingLoads_) {
    if (path.find(part) != std::string::npos) return -1;
  }
  return nextHandle_++;
}

// ---- Window and frame ----

void RecordingKit::SetWindowTitle(const char* title) {
  if (!logging_) return;
  Log(Line("SetWindowTitle", Cp932ToUtf8(title)));
}
int RecordingKit::InitLibrary() { return RecordResult(0, "InitLibrary"); }
int RecordingKit::PresentFrame() {
  // Counts even with logging off, since key holds and the closing frame depend on it. The log does
  // not grow then, so Log must not be called in that state.
  ++frame_;
  if (!logging_) return 0;
  log_.resize(frame_ + 1);
  Log("PresentFrame -> 0");
  return 0;
}
int RecordingKit::ProcessWindowMessages() {
  return RecordResult(frame_ >= closeFrame_ ? 1 : 0, "ProcessWindowMessages");
}
int RecordingKit::ClearFrame() { return RecordResult(0, "ClearFrame"); }
int RecordingKit::EndLibrary() {
  ended_ = true;
  if (!logging_) return 0;
  Log("EndLibrary");
  return 0;
}

// ---- 2D ----

void RecordingKit::DrawText(int x, int y, unsigned color, int font, const char* format,
                            const char* text) {
  (void)format;
  if (!logging_) {
    textBytes_ += std::strlen(text);  // read to its end, for the address sanitizer
    return;
  }
  Log(Line("DrawFormattedText", x, y, color, font, Cp932ToUtf8(text)));
}
int RecordingKit::MeasureText(int font, const char* format, const char* text) {
  (void)format;
  // Counts CP932 bytes, so a two-byte character is 20 wide by default.
  const int bytes = static_cast<int>(std::strlen(text));
  if (!logging_ && widths_.empty()) return bytes * 10;
  const std::string utf8 = Cp932ToUtf8(text);
  auto it = widths_.find(utf8);
  int w = it != widths_.end() ? it->second : bytes * 10;
  return RecordResult(w, "MeasureFormattedText", font, utf8);
}

// ---- Sound ----

int RecordingKit::GetSoundFrequency(int sound) {
  return RecordResult(sound == -1 ? -1 : soundFrequency_, "GetSoundFrequency", sound);
}

// ---- Input and random numbers ----

int RecordingKit::Held(int keyCode) const {
  int held = 0;
  for (const Hold& h : holds_) {
    if (h.key == keyCode && frame_ >= h.from && frame_ <= h.to) held = 1;
  }
  return held;
}

int RecordingKit::ReadKey(int keyCode, KeyRead read) {
  const int held = Held(keyCode);
  // Only these reads enter the main log; the others go to a list of their own, leaving Calls and
  // Output unchanged.
  if (read == KeyRead::kOriginal) return RecordResult(held, "IsKeyDown", keyCode);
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
    // A queued 9 asked for with n = 5 becomes 5. The inner max keeps the upper bound from falling
    // below 0, which std::clamp does not allow. An empty queue gives 0.
    v = std::clamp(randoms_.front(), 0, std::max(n, 0));
    randoms_.pop_front();
  }
  return RecordResult(v, "RandomUpTo", n);
}

// ---- GameRun ----

GameRun::GameRun(bool startUp) {
  // A writable array, because mkdtemp replaces the X's in place.
  char templ[] = "/tmp/tesvari-test-XXXXXX";
  dir_ = ::mkdtemp(templ);
  oldDir_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);
  if (startUp) StartUp();
}

GameRun::~GameRun() {
  // Leaves the directory before deleting it; the error code keeps remove_all from reporting a
  // failure by throwing out of the destructor.
  std::filesystem::current_path(oldDir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void GameRun::StartUp(const GameTexts& texts) {
  ctx_ = std::make_unique<GameContext>(kit, settings);
  // Set before the global StartUp runs, so that it already sees these texts.
  ctx_->texts = texts;
  ::StartUp(*ctx_);
}

bool GameRun::RunToFrame(int frame) {
  while (running_ && kit.frame() < frame) running_ = RunFrame(*ctx_);
  // Once false it stays false, and later calls run no more frames.
  return running_;
}
