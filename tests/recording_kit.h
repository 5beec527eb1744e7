// recording_kit.h -- a kit that logs every call as one text line and plays a script back.
//
// Frames are counted by PresentFrame: the calls of start-up are frame 0, the first pass of
// the loop is frame 1. A test reads like play:
//
//   GameRun run;                          // start-up in a scratch working directory
//   run.kit.HoldKey(kKeyEnter, 3);        // Enter held from frame 3 on
//   run.RunToFrame(64);
//   EXPECT_THAT(run.kit.Calls(64, "StartSound"), ...);
//
// Log lines look like `SetModelPosition 17, (500, 5, -500)` or `LoadImage "dataQV/l.png", 0 -> 5`:
// the operation, its arguments, and " -> result" where it returns one. Floats are printed in
// their shortest exact form, texts are shown in UTF-8, packed colours in hex.
#pragma once

#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game_context.h"
#include "kit/kit.h"

class RecordingKit final : public Kit {
 public:
  RecordingKit();

  // ---- Script ----
  // The key reads as held in frames from..to (inclusive).
  void HoldKey(int key, int fromFrame, int toFrame = INT_MAX);
  // RandomUpTo returns these values in order (clamped to 0..n); 0 once they run out.
  void QueueRandom(std::vector<int> values);
  // MeasureFormattedText returns this width for the text (as drawn, in UTF-8); by default a text
  // is 10 pixels per byte of its Shift-JIS form.
  void SetTextWidth(const std::string& utf8Text, int width);
  // ProcessWindowMessages reports the window closing from this frame on.
  void CloseWindowAtFrame(int frame);
  // Loads of paths containing this text fail with -1.
  void FailLoadsMatching(const std::string& pathPart);
  // GetSoundFrequency's answer for every sound (the default is 44100).
  void SetSoundFrequency(int hz) { soundFrequency_ = hz; }
  // With the log off, the kit plays its script and answers as ever but keeps no line: the
  // fuzzers run the game at speed on it. Each text handed over is still read to its end.
  void SetLogging(bool on) { logging_ = on; }

  // ---- Log ----
  int frame() const { return frame_; }
  // Every call of a frame, in order.
  const std::vector<std::string>& Calls(int frame) const;
  // The calls of a frame whose operation name is op.
  std::vector<std::string> Calls(int frame, const std::string& op) const;
  // The calls of a frame without input reads (IsKeyDown, RandomUpTo).
  std::vector<std::string> Output(int frame) const;
  // Every call of every frame whose operation name is op, each prefixed "frame N: ".
  std::vector<std::string> AllCalls(const std::string& op) const;
  int CountCalls(int frame, const std::string& op) const { return static_cast<int>(Calls(frame, op).size()); }
  bool ended() const { return ended_; }
  // Bytes of the texts drawn while the log was off.
  size_t textBytes() const { return textBytes_; }

  // ---- Formatting helpers, also for building expectations ----
  static std::string Num(double v);   // shortest form of a double
  static std::string Numf(float v);   // shortest form of a float
  static std::string V(Vec3 v);       // "(x, y, z)" with float numbers
  static std::string C(ColorF c);     // "(r, g, b, a)" with float numbers
  static std::string Hex(unsigned color);

  // ---- Kit ----
  void SetScreenMode(int width, int height, int colorBits, int refreshRate) override {
    Record("SetScreenMode", width, height, colorBits, refreshRate);
  }
  void SetLogOutputEnabled(int enabled) override { Record("SetLogOutputEnabled", enabled); }
  void SetWindowTitle(const char* title) override;
  void SetWindowIcon(int resourceId) override { Record("SetWindowIcon", resourceId); }
  void SetAntiAliasing(int samples, int quality) override {
    Record("SetAntiAliasing", samples, quality);
  }
  void ChangeWindowMode(int windowed) override { Record("ChangeWindowMode", windowed); }
  int InitLibrary() override;
  void SetDrawTarget(int target) override { Record("SetDrawTarget", target); }
  void SetScreenScalingFilter(int mode) override { Record("SetScreenScalingFilter", mode); }
  void SetMouseCursorVisible(int visible) override { Record("SetMouseCursorVisible", visible); }
  int PresentFrame() override;
  int ProcessWindowMessages() override;
  int ClearFrame() override;
  int EndLibrary() override;
  int LoadImage(const char* path, int flags) override {
    return RecordResult(NewHandle(path), "LoadImage", path, flags);
  }
  void DrawImageRotated(int x, int y, double scale, double angle, int image, int transparent,
                        int mirror) override {
    Record("DrawImageRotated", x, y, scale, angle, image, transparent, mirror);
  }
  void DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, int fill) override {
    Record("DrawRectangle", x1, y1, x2, y2, color, fill);
  }
  void SetBlendMode(int mode, int parameter) override { Record("SetBlendMode", mode, parameter); }
  int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charset,
                         int outlineSize, int italic, int reuseHandle) override {
    return RecordResult(NewHandle(face), "CreateFontToHandle", face, size, thickness, fontType,
                        charset, outlineSize, italic, reuseHandle);
  }
  int LoadModel(const char* path) override {
    return RecordResult(NewHandle(path), "LoadModel", path);
  }
  void SetModelPosition(int model, Vec3 position) override {
    Record("SetModelPosition", model, position);
  }
  void SetModelScale(int model, Vec3 scale) override { Record("SetModelScale", model, scale); }
  void SetModelRotation(int model, Vec3 radians) override {
    Record("SetModelRotation", model, radians);
  }
  void SetModelOpacity(int model, float opacity) override {
    Record("SetModelOpacity", model, opacity);
  }
  void DrawModel(int model) override { Record("DrawModel", model); }
  void SetCameraLookAt(Vec3 position, Vec3 target) override {
    Record("SetCameraLookAt", position, target);
  }
  void SetDefaultLightEnabled(int enabled) override { Record("SetDefaultLightEnabled", enabled); }
  void SetDefaultLightDirection(Vec3 direction) override {
    Record("SetDefaultLightDirection", direction);
  }
  void SetDefaultLightDiffuse(ColorF color) override { Record("SetDefaultLightDiffuse", color); }
  void SetDefaultLightSpecular(ColorF color) override { Record("SetDefaultLightSpecular", color); }
  void SetDefaultLightAmbient(ColorF color) override { Record("SetDefaultLightAmbient", color); }
  int CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                      float range, float atten0, float atten1, float atten2) override {
    return RecordResult(NewHandle("spotlight"), "CreateSpotLight", position, direction,
                        outerAngle, innerAngle, range, atten0, atten1, atten2);
  }
  void SetLightEnabled(int light, int enabled) override {
    Record("SetLightEnabled", light, enabled);
  }
  void SetLightPosition(int light, Vec3 position) override {
    Record("SetLightPosition", light, position);
  }
  void SetLightDirection(int light, Vec3 direction) override {
    Record("SetLightDirection", light, direction);
  }
  int CreateShadowMap(int width, int height) override {
    return RecordResult(NewHandle("shadowmap"), "CreateShadowMap", width, height);
  }
  void SetShadowLightDirection(int shadowMap, Vec3 direction) override {
    Record("SetShadowLightDirection", shadowMap, direction);
  }
  void SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) override {
    Record("SetShadowArea", shadowMap, corner1, corner2);
  }
  void BeginShadowMapPass(int shadowMap) override { Record("BeginShadowMapPass", shadowMap); }
  void EndShadowMapPass() override { Record("EndShadowMapPass"); }
  void UseShadowMap(int slot, int shadowMap) override { Record("UseShadowMap", slot, shadowMap); }
  int LoadSound(const char* path, int bufferCount, int reuseHandle) override {
    return RecordResult(NewHandle(path), "LoadSound", path, bufferCount, reuseHandle);
  }
  void StartSound(int sound, int playType, int fromTop) override {
    Record("StartSound", sound, playType, fromTop);
  }
  void StopSound(int sound) override { Record("StopSound", sound); }
  void SetSoundVolume(int volume, int sound) override { Record("SetSoundVolume", volume, sound); }
  int GetSoundFrequency(int sound) override;
  void SetSoundFrequency(int frequency, int sound) override {
    Record("SetSoundFrequency", frequency, sound);
  }
  int RandomUpTo(int n) override;

  // The IsAddedKeyDown reads of a frame, as "IsAddedKeyDown 59 -> 0". They are kept out of the
  // frame's calls, so that the log of a game played with the original keys stays exactly the
  // original game's.
  const std::vector<std::string>& AddedKeyReads(int frame) const;

 protected:
  // IsKeyDown is logged with the frame's calls, IsAddedKeyDown in AddedKeyReads.
  int ReadKey(int keyCode, KeyRead read) override;
  void DrawText(int x, int y, unsigned color, int font, const char* format,
                const char* text) override;
  int MeasureText(int font, const char* format, const char* text) override;

 private:
  struct Hold {
    int key, from, to;
  };
  void Log(const std::string& line);
  // Logs "Op a, b, c" unless the log is off.
  template <typename... Args>
  void Record(const char* op, const Args&... args) {
    if (logging_) Log(Line(op, args...));
  }
  // Logs "Op a, b, c -> result" unless the log is off; returns the result.
  template <typename... Args>
  int RecordResult(int result, const char* op, const Args&... args) {
    if (logging_) Log(Line(op, args...) + " -> " + std::to_string(result));
    return result;
  }
  template <typename... Args>
  static std::string Line(const char* op, const Args&... args) {
    std::string line = op;
    const std::vector<std::string> shown = {Arg(args)...};
    for (size_t i = 0; i < shown.size(); ++i) line += (i == 0 ? " " : ", ") + shown[i];
    return line;
  }
  // An argument as the log shows it: a packed colour (the one unsigned argument) in hex, a text
  // (a path, a font's name, a drawn text in UTF-8) in quotes.
  static std::string Arg(const std::string& s) { return "\"" + s + "\""; }
  static std::string Arg(const char* s) { return Arg(std::string(s)); }
  static std::string Arg(int v) { return std::to_string(v); }
  static std::string Arg(unsigned color) { return Hex(color); }
  static std::string Arg(float v) { return Numf(v); }
  static std::string Arg(double v) { return Num(v); }
  static std::string Arg(Vec3 v) { return V(v); }
  static std::string Arg(ColorF c) { return C(c); }
  int Held(int keyCode) const;
  int NewHandle(const std::string& path);

  int frame_ = 0;
  bool ended_ = false;
  bool logging_ = true;
  size_t textBytes_ = 0;
  int nextHandle_ = 1;
  int closeFrame_ = INT_MAX;
  int soundFrequency_ = 44100;
  std::vector<std::vector<std::string>> log_;
  std::vector<std::vector<std::string>> addedKeyLog_;
  std::vector<Hold> holds_;
  std::deque<int> randoms_;
  std::map<std::string, int> widths_;
  std::vector<std::string> failingLoads_;
};

// The game started on the recording kit, in a fresh scratch working directory (removed again
// at the end), so that ranking and layout files of one test never meet another's.
class GameRun {
 public:
  // With startUp false the test can put files (a ranking, say) into dir() before StartUp().
  explicit GameRun(bool startUp = true);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  void StartUp() { StartUp(Texts()); }
  // Start-up with the texts of a language (as the game's main chooses them).
  void StartUp(const GameTexts& texts);
  // Runs frames until kit.frame() == frame (or the game ends). Returns whether it still runs.
  bool RunToFrame(int frame);
  bool RunFrames(int count) { return RunToFrame(kit.frame() + count); }
  GameContext& ctx() { return *ctx_; }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  RecordingKit kit;
  // The player's kept settings that start-up is given: none by default (every run the same).
  SettingsKeeper* settings = nullptr;

 private:
  std::unique_ptr<GameContext> ctx_;
  std::string dir_;
  std::string oldDir_;
  bool running_ = true;
};
