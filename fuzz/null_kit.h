// null_kit.h -- a kit that draws, plays and logs nothing, for fuzzing the game code at speed.
#pragma once

#include <cstring>

#include "platform/kit.h"

class NullKit final : public Kit {
 public:
  // A key code 0..255 reads as held until it is released again.
  void SetKeyDown(int keyCode, bool down) {
    if (keyCode >= 0 && keyCode < 256) keys_[keyCode] = down;
  }
  void ReleaseAllKeys() { std::memset(keys_, 0, sizeof keys_); }
  // Bytes of every text the game handed over; reading each byte lets the address sanitizer
  // see a text that runs past its buffer.
  size_t textBytes() const { return textBytes_; }

  void SetScreenMode(int, int, int, int) override {}
  void SetLogOutputEnabled(int) override {}
  void SetWindowTitle(const char*) override {}
  void SetWindowIcon(int) override {}
  void SetAntiAliasing(int, int) override {}
  void ChangeWindowMode(int) override {}
  int InitLibrary() override { return 0; }
  void SetDrawTarget(int) override {}
  void SetScreenScalingFilter(int) override {}
  void SetMouseCursorVisible(int) override {}
  int PresentFrame() override { return 0; }
  int ProcessWindowMessages() override { return 0; }
  int ClearFrame() override { return 0; }
  int EndLibrary() override { return 0; }

  int LoadImage(const char*, int) override { return ++handles_; }
  void DrawImageRotated(int, int, double, double, int, int, int) override {}
  void DrawRectangle(int, int, int, int, unsigned, int) override {}
  void SetBlendMode(int, int) override {}
  int CreateFontToHandle(const char*, int, int, int, int, int, int, int) override {
    return ++handles_;
  }

  int LoadModel(const char*) override { return ++handles_; }
  void SetModelPosition(int, Vec3) override {}
  void SetModelScale(int, Vec3) override {}
  void SetModelRotation(int, Vec3) override {}
  void SetModelOpacity(int, float) override {}
  void DrawModel(int) override {}
  void SetCameraLookAt(Vec3, Vec3) override {}

  void SetDefaultLightEnabled(int) override {}
  void SetDefaultLightDirection(Vec3) override {}
  void SetDefaultLightDiffuse(ColorF) override {}
  void SetDefaultLightSpecular(ColorF) override {}
  void SetDefaultLightAmbient(ColorF) override {}
  int CreateSpotLight(Vec3, Vec3, float, float, float, float, float, float) override {
    return ++handles_;
  }
  void SetLightEnabled(int, int) override {}
  void SetLightPosition(int, Vec3) override {}
  void SetLightDirection(int, Vec3) override {}
  int CreateShadowMap(int, int) override { return ++handles_; }
  void SetShadowLightDirection(int, Vec3) override {}
  void SetShadowArea(int, Vec3, Vec3) override {}
  void BeginShadowMapPass(int) override {}
  void EndShadowMapPass() override {}
  void UseShadowMap(int, int) override {}

  int LoadSound(const char*, int, int) override { return ++handles_; }
  void StartSound(int, int, int) override {}
  void StopSound(int) override {}
  void SetSoundVolume(int, int) override {}
  int GetSoundFrequency(int) override { return 44100; }
  void SetSoundFrequency(int, int) override {}

  int IsKeyDown(int keyCode) override {
    return keyCode >= 0 && keyCode < 256 && keys_[keyCode] ? 1 : 0;
  }
  // A fixed little sequence: the ball field differs from ball to ball but not from run to run.
  int RandomUpTo(int n) override {
    random_ = random_ * 1103515245u + 12345u;
    return n <= 0 ? 0 : static_cast<int>((random_ >> 8) % (static_cast<unsigned>(n) + 1u));
  }

 protected:
  void DrawText(int, int, unsigned, int, const char*, const char* text) override {
    textBytes_ += std::strlen(text);
  }
  int MeasureText(int, const char*, const char* text) override {
    return static_cast<int>(std::strlen(text)) * 8;
  }

 private:
  bool keys_[256] = {};
  int handles_ = 0;
  unsigned random_ = 1;
  size_t textBytes_ = 0;
};
