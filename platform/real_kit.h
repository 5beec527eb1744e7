// real_kit.h -- the kit on Linux: SDL2 window and input, OpenGL 3.3 drawing, OpenAL sound.
//
// The operations are defined by concern, each file over the part that does the work:
//   real_kit.cpp        window, frame pacing, keyboard, random numbers  over window/
//   real_kit_2d.cpp     images, rectangles, blend modes, text           over render/render2d, text/
//   real_kit_3d.cpp     models, camera, lights, shadow maps             render/scene, render3d
//   real_kit_sound.cpp  sounds                                          over sound/
// The 3D setters write the scene (render/scene.h), plain data that Render3D reads when it
// draws; the 2D drawing is recorded in the frame (render/frame_state.h), whose executor draws
// it at the next 3D draw, read-back or present. Only platform/ includes SDL, OpenGL or OpenAL
// headers; only platform/render/ makes OpenGL calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/settings_file.h"
#include "platform/readers/picture_budget.h"
#include "platform/render/blend.h"
#include "platform/render/scene.h"
#include "kit/kit.h"

class Window;
class FrameState;
class Render2D;
class TextRenderer;
class Render3D;
class SoundSystem;

class RealKit final : public Kit, public SettingsKeeper {
 public:
  RealKit();
  ~RealKit() override;

  // Keeps the player's settings in the file at path (see settings_file.h), before InitLibrary:
  // they are read now, the window opens as they say, and EndLibrary stores them where the
  // player changed one (the music, full screen, the window's size). Without this call (the
  // replay harness, the tests) no settings are read or written.
  void KeepSettingsIn(const std::string& path);

  // ---- For the replay harness, tests and benchmarks (the game itself uses none of these) ----
  // Replaces the keyboard and the controllers: both key reads ask this function instead.
  void SetKeySource(std::function<int(int keyCode)> source);
  // Frame pacing to 60 Hz in PresentFrame (on by default).
  void SetPacing(bool on);
  // Seeds RandomUpTo (otherwise seeded from the clock at InitLibrary).
  void SeedRandom(unsigned seed);
  // Saves the back buffer as drawn so far (before PresentFrame) to a PNG file.
  bool SaveScreenshot(const char* path);
  // Reads back the RGBA pixel at (x, y) of the back buffer, y down; 0 when there is no GL.
  unsigned ReadPixel(int x, int y);
  // Called at the start of every PresentFrame, while the back buffer still holds the picture
  // that is about to be shown.
  void SetPresentHook(std::function<void()> hook) { presentHook_ = std::move(hook); }
  // Whether the frames from the next ClearFrame on are rasterized (see FrameState).
  void SetRasterizing(bool on);
  // Resizes the window as a player would; the picture is then scaled to fit.
  void ResizeWindow(int width, int height);
  // The window's pixels as the last PresentFrame showed them, at the window's size; the
  // first call only starts keeping them.
  std::vector<uint8_t> ReadShownPixels(int& width, int& height);
  // The OpenGL renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; empty without GL.
  std::string RendererName();
  // Samples per pixel of the picture (0: no multisampling; see sample_count.h); 0 without GL.
  int SampleCount() const;
  // Makes InitLibrary open no audio device (the game then runs silent).
  void DisableSound();
  // Whether InitLibrary opened the window and its GL context; where not, it has said why on
  // stderr and the game ends at its first frame.
  bool started() const { return started_; }
  SoundSystem* sound() { return sound_.get(); }
  // The frame: its picture target, its held-back clear and recorded 2D drawing, for tests that
  // draw or read with GL themselves or with renderers of their own; null without GL.
  FrameState* frame() { return frame_.get(); }
  // The 3D scene as the kit's setters left it (plain data, kept with or without GL).
  const Scene& scene() const { return scene_; }

  // ---- Kit ----
  void SetScreenMode(int width, int height, int colorBits, int refreshRate) override;
  void SetLogOutputEnabled(int enabled) override;
  void SetWindowTitle(const char* title) override;
  void SetWindowIcon(int resourceId) override;
  void SetAntiAliasing(int samples, int quality) override;
  void ChangeWindowMode(int windowed) override;
  int InitLibrary() override;
  void SetDrawTarget(int target) override;
  void SetScreenScalingFilter(int mode) override;
  void SetMouseCursorVisible(int visible) override;
  int PresentFrame() override;
  int ProcessWindowMessages() override;
  int ClearFrame() override;
  int EndLibrary() override;

  int LoadImage(const char* path, int flags) override;
  void DrawImageRotated(int x, int y, double scale, double angle, int image, int transparent,
                        int mirror) override;
  void DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, int fill) override;
  void SetBlendMode(int mode, int parameter) override;
  int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charset,
                         int outlineSize, int italic, int reuseHandle) override;

  // The 3D setters are plain writes to the scene (render/scene.h), with or without GL; what
  // needs GL is in real_kit_3d.cpp.
  int LoadModel(const char* path) override;
  void SetModelPosition(int model, Vec3 position) override {
    if (ScenePlacement* m = scene_.Model(model)) m->position = ToGlm(position);
  }
  void SetModelScale(int model, Vec3 scale) override {
    if (ScenePlacement* m = scene_.Model(model)) m->scale = ToGlm(scale);
  }
  void SetModelRotation(int model, Vec3 radians) override {
    if (ScenePlacement* m = scene_.Model(model)) m->rotation = ToGlm(radians);
  }
  void SetModelOpacity(int model, float opacity) override {
    if (ScenePlacement* m = scene_.Model(model)) m->opacity = Clamp01(opacity);
  }
  void DrawModel(int model) override;
  void SetCameraLookAt(Vec3 position, Vec3 target) override {
    scene_.LookAt(ToGlm(position), ToGlm(target));
  }

  void SetDefaultLightEnabled(int enabled) override { scene_.sun.on = enabled != 0; }
  void SetDefaultLightDirection(Vec3 direction) override {
    scene_.sun.direction = UnitOr(direction, scene_.sun.direction);
  }
  void SetDefaultLightDiffuse(ColorF color) override { scene_.sun.diffuse = ToGlm(color); }
  void SetDefaultLightSpecular(ColorF color) override { scene_.sun.specular = ToGlm(color); }
  void SetDefaultLightAmbient(ColorF color) override { scene_.sun.ambient = ToGlm(color); }
  int CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                      float range, float atten0, float atten1, float atten2) override {
    return scene_.AddSpot(MakeSpotLight(position, direction, outerAngle, innerAngle, range,
                                        atten0, atten1, atten2));
  }
  void SetLightEnabled(int light, int enabled) override {
    if (SceneSpotLight* s = scene_.Spot(light)) s->on = enabled != 0;
  }
  void SetLightPosition(int light, Vec3 position) override {
    if (SceneSpotLight* s = scene_.Spot(light)) s->position = ToGlm(position);
  }
  void SetLightDirection(int light, Vec3 direction) override {
    if (SceneSpotLight* s = scene_.Spot(light)) s->direction = UnitOr(direction, s->direction);
  }
  int CreateShadowMap(int width, int height) override;
  void SetShadowLightDirection(int shadowMap, Vec3 direction) override {
    if (SceneShadowArea* area = scene_.ShadowArea(shadowMap)) {
      area->direction = UnitOr(direction, area->direction);
    }
  }
  void SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) override {
    if (SceneShadowArea* area = scene_.ShadowArea(shadowMap)) area->Span(corner1, corner2);
  }
  void BeginShadowMapPass(int shadowMap) override;
  void EndShadowMapPass() override;
  void UseShadowMap(int slot, int shadowMap) override { scene_.UseShadowMap(slot, shadowMap); }

  int LoadSound(const char* path, int bufferCount, int reuseHandle) override;
  void StartSound(int sound, int playType, int fromTop) override;
  void StopSound(int sound) override;
  void SetSoundVolume(int volume, int sound) override;
  int GetSoundFrequency(int sound) override;
  void SetSoundFrequency(int frequency, int sound) override;

  int RandomUpTo(int n) override;

  // ---- SettingsKeeper ----
  bool MusicKeptOn() override { return settings_.musicOn; }
  void KeepMusicOn(bool on) override { settings_.musicOn = on; }

 protected:
  // Keys as the key table (window/key_table.h) says, the original reads and the added alike.
  int ReadKey(int keyCode, KeyRead read) override;
  void DrawText(int x, int y, unsigned color, int font, const char* format,
                const char* text) override;
  int MeasureText(int font, const char* format, const char* text) override;

 private:
  // True once InitLibrary made a GL context: drawing calls do nothing without one.
  bool HasGL() const;
  // The picture as drawn so far, RGBA rows top first, once what the frame holds back is drawn.
  std::vector<uint8_t> ReadPicture(int x, int y, int width, int height);
  // Each part starts (in InitLibrary) and stops (in EndLibrary) in its own file.
  void Start2DPart();
  void Stop2DPart();
  void Start3DPart();
  void Stop3DPart();
  void StartSoundPart();
  void StopSoundPart();
  // At the end: the settings as the player leaves them, stored if they changed.
  void StoreChangedSettings();

  std::unique_ptr<Window> window_;
  std::unique_ptr<FrameState> frame_;  // while there is GL
  std::unique_ptr<Render2D> render2d_;
  std::unique_ptr<TextRenderer> text_;
  Scene scene_;  // what the 3D setters write and Render3D reads when it draws
  std::unique_ptr<Render3D> render3d_;
  PictureBudget pictures_;  // what the images and the models' textures decode to, together
  std::unique_ptr<SoundSystem> sound_;
  BlendState blend_;
  bool soundDisabled_ = false;
  bool started_ = false;
  std::function<void()> presentHook_;
  std::function<int(int)> keySource_;
  std::string settingsPath_;  // empty: none kept
  KeptSettings storedSettings_;  // as the file holds them
  KeptSettings settings_;        // as they are now
};
