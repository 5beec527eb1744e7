// kit.h -- the game kit: every operation the game draws, plays or reads input with.
//
// The game code calls nothing but this interface. The real kit (real_kit.h) does it with SDL2,
// OpenGL and OpenAL; the tests use a recording kit that logs each call.
//
// Conventions the game relies on:
// - Handles are ints. A failed load or creation gives -1, which the game never checks; every
//   call on an invalid handle does nothing (and returns 0 or -1 where it returns something).
// - Screen coordinates are pixels of the 1000 x 600 back buffer, origin top-left, y down.
// - The world is left-handed with +Y up; a rotation about Y by a turns +X into
//   (cos a, 0, -sin a). The projection is fixed: 60 degrees vertical, aspect W / H,
//   near 0.1 t, far t + 20000, with t = trunc(H / 2) / tan 30 degrees.
// - Every text is a code page 932 (Shift-JIS) byte string; the kit converts it for display.
#pragma once

#include <cstdarg>
#include <cstdint>

struct Vec3 {
  float x, y, z;
};

struct ColorF {
  float r, g, b, a;
};

inline Vec3 MakeVec3(float x, float y, float z) { return Vec3{x, y, z}; }

// A packed 2D colour, 0x00RRGGBB; components are clamped to 0..255.
unsigned MakeColor(int r, int g, int b);

// A light colour, components 0..1.
inline ColorF MakeColorF(float r, float g, float b, float a) { return ColorF{r, g, b, a}; }

// PC keyboard scan codes (set 1; extended keys are 0x80 + their code) that the key reads take.
// The real kit's key table (platform/window/key_table.h) says which keys and buttons give each.
enum KeyCode : int {
  kKeyEscape = 1,
  kKeyBackspace = 14,
  kKeyEnter = 28,
  kKeyLeftShift = 42,
  kKeyB = 48,
  kKeyLeft = 203,
  kKeyRight = 205,
  // Keys the game added to the original ones, read with IsAddedKeyDown (below).
  kKeyR = 19,    // a race again
  kKeyF1 = 59,   // the controls panel
  kKeyUp = 200,  // a throttle beside Left Shift
};

// Blend modes of SetBlendMode.
enum BlendMode : int {
  kBlendNone = 0,      // opaque (the image's own alpha is still honoured)
  kBlendAlpha = 1,     // parameter = opacity 0..255
  kBlendAdd = 2,       // source scaled by parameter / 255 is added
  kBlendInvert = 10,   // each channel drawn as 255 - c, alpha-blended with weight parameter / 255
};

class Kit {
 public:
  virtual ~Kit() = default;

  // ---- Window and frame -------------------------------------------------------------------
  // Settings taken before InitLibrary.
  virtual void SetScreenMode(int width, int height, int colorBits, int refreshRate) = 0;
  virtual void SetLogOutputEnabled(int enabled) = 0;     // 0: the kit writes no log file
  virtual void SetWindowTitle(const char* title) = 0;    // Shift-JIS caption
  virtual void SetWindowIcon(int resourceId) = 0;        // 101: the game's 64 x 64 icon
  virtual void SetAntiAliasing(int samples, int quality) = 0;
  virtual void ChangeWindowMode(int windowed) = 0;       // 1: windowed
  // Opens the window and starts graphics, sound and input. 0 on success.
  virtual int InitLibrary() = 0;
  virtual void SetDrawTarget(int target) = 0;            // -2: the back buffer
  virtual void SetScreenScalingFilter(int mode) = 0;     // 0: bilinear when stretched
  virtual void SetMouseCursorVisible(int visible) = 0;
  // Shows the back buffer, holding 60 frames a second. 0 on success; anything else ends the game.
  virtual int PresentFrame() = 0;
  // Handles pending window events. 0 normally; non-zero once the window is closing.
  virtual int ProcessWindowMessages() = 0;
  // Clears colour (black) and depth of the whole back buffer. 0 on success.
  virtual int ClearFrame() = 0;
  virtual int EndLibrary() = 0;

  // ---- 2D drawing and text ----------------------------------------------------------------
  virtual int LoadImage(const char* path, int flags) = 0;  // PNG; -1 when missing or broken
  // Draws an image centred on (x, y), scaled, turned by angle radians (clockwise on screen).
  // transparent 1 honours the image's alpha; mirror 1 flips it left to right.
  virtual void DrawImageRotated(int x, int y, double scale, double angle, int image,
                                int transparent, int mirror) = 0;
  // Rectangle from (x1, y1) to (x2, y2), exclusive; fill 0 draws the outline only.
  virtual void DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, int fill) = 0;
  // Stays in force for all following 2D and 3D drawing; parameter clamped to 0..255.
  virtual void SetBlendMode(int mode, int parameter) = 0;
  // size in pixels, thickness above 6 is bold, fontType bit 0 outline, bit 1 anti-aliased,
  // charset -1 default, outlineSize -1 is 1 pixel, reuseHandle -1 makes a new font.
  virtual int CreateFontToHandle(const char* face, int size, int thickness, int fontType,
                                 int charset, int outlineSize, int italic, int reuseHandle) = 0;
  // printf-style text with its top-left corner at (x, y).
  void DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  // Width in pixels of the same text as DrawFormattedText would draw it.
  int MeasureFormattedText(int font, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // ---- 3D ---------------------------------------------------------------------------------
  virtual int LoadModel(const char* path) = 0;  // Metasequoia MQO; -1 when missing or broken
  // The model's transform and opacity for its following draws (scale 1, opacity 1 at first).
  virtual void SetModelPosition(int model, Vec3 position) = 0;
  virtual void SetModelScale(int model, Vec3 scale) = 0;
  virtual void SetModelRotation(int model, Vec3 radians) = 0;  // about X, Y, Z
  virtual void SetModelOpacity(int model, float opacity) = 0;
  // Draws depth-tested (less or equal) and depth-writing into the active pass.
  virtual void DrawModel(int model) = 0;
  virtual void SetCameraLookAt(Vec3 position, Vec3 target) = 0;  // +Y up

  // ---- Lights and shadows -----------------------------------------------------------------
  virtual void SetDefaultLightEnabled(int enabled) = 0;
  virtual void SetDefaultLightDirection(Vec3 direction) = 0;  // normalised by the kit
  virtual void SetDefaultLightDiffuse(ColorF color) = 0;
  virtual void SetDefaultLightSpecular(ColorF color) = 0;
  virtual void SetDefaultLightAmbient(ColorF color) = 0;
  // A spot light, switched on; attenuation 1 / (a0 + a1 d + a2 d^2) within range.
  virtual int CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                              float range, float atten0, float atten1, float atten2) = 0;
  virtual void SetLightEnabled(int light, int enabled) = 0;
  virtual void SetLightPosition(int light, Vec3 position) = 0;
  virtual void SetLightDirection(int light, Vec3 direction) = 0;
  virtual int CreateShadowMap(int width, int height) = 0;
  virtual void SetShadowLightDirection(int shadowMap, Vec3 direction) = 0;
  // World box the map covers from its next pass on; the corners may come in any order.
  virtual void SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) = 0;
  // DrawModel calls between these render shadow casters into the map.
  virtual void BeginShadowMapPass(int shadowMap) = 0;
  virtual void EndShadowMapPass() = 0;  // restores the camera and draw settings
  // Following draws receive the map's shadows; shadowMap -1 unbinds the slot.
  virtual void UseShadowMap(int slot, int shadowMap) = 0;

  // ---- Sound ------------------------------------------------------------------------------
  // WAV; bufferCount plays of the sound may overlap. -1 when missing or broken.
  virtual int LoadSound(const char* path, int bufferCount, int reuseHandle) = 0;
  // playType 1 plays once in the background, 3 loops; fromTop 1 starts at the beginning.
  virtual void StartSound(int sound, int playType, int fromTop) = 0;
  virtual void StopSound(int sound) = 0;
  virtual void SetSoundVolume(int volume, int sound) = 0;     // 0 silent, 255 full
  virtual int GetSoundFrequency(int sound) = 0;               // the sample's own rate, Hz
  virtual void SetSoundFrequency(int frequency, int sound) = 0;  // changes a playing sound at once

  // ---- Input and random numbers -----------------------------------------------------------
  // 1 while held; a tap between two frames reads as held for one frame.
  int IsKeyDown(int keyCode) { return ReadKey(keyCode, KeyRead::kOriginal); }
  // The same key state, for a read the original game never made: a key it did not know (R,
  // F1, Up), or one of its keys where it did not read it (Escape on the choices, Backspace in
  // the pause). A kit that logs its calls keeps these reads apart, so that a game played with
  // the original keys makes exactly the calls it always made.
  int IsAddedKeyDown(int keyCode) { return ReadKey(keyCode, KeyRead::kAdded); }
  virtual int RandomUpTo(int n) = 0;       // uniform 0..n inclusive

 protected:
  // Both key reads reach the kit here, with which of the two it is.
  enum class KeyRead { kOriginal, kAdded };
  virtual int ReadKey(int keyCode, KeyRead read) = 0;

  // The formatted-text operations reach the kit here, with both the format and its result.
  virtual void DrawText(int x, int y, unsigned color, int font, const char* format,
                        const char* text) = 0;
  virtual int MeasureText(int font, const char* format, const char* text) = 0;
};

// The player's settings that the game itself changes (the music switch), kept from one run to
// the next. Like the added key reads they are apart from the original kit calls: a game whose
// player changes nothing makes exactly the kit calls it always made. A kit that keeps no
// settings answers with the defaults.
class SettingsKeeper {
 public:
  virtual ~SettingsKeeper() = default;
  virtual bool MusicKeptOn() = 0;          // as the player left the switch last time
  virtual void KeepMusicOn(bool on) = 0;   // the player switched it
};
