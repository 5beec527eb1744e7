// real_kit_3d.cpp -- the kit's 3D, light and shadow operations, handed to the 3D scene of
// render/render3d.h. Without a GL context there is no scene: loads give -1 and the rest does
// nothing.
#include "files/game_folder.h"
#include "platform/out_of_memory.h"
#include "platform/readers/load_report.h"
#include "platform/real_kit.h"
#include "platform/render/frame_state.h"
#include "platform/render/render3d.h"
#include "platform/window/window.h"

void RealKit::Start3DPart() {
  render3d_ = std::make_unique<Render3D>(*frame_, window_->width(), window_->height());
  // Without its shaders the 3D part stays off and every 3D call does nothing.
  if (!render3d_->ok()) render3d_.reset();
}

void RealKit::Stop3DPart() { render3d_.reset(); }

// ---- Models ----

int RealKit::LoadModel(const char* path) {
  if (!render3d_ || path == nullptr) return -1;
  const std::string file = ResolveDataPath(path);
  const DoingNow doing("loading ", file.empty() ? path : file.c_str());
  const int model = render3d_->LoadModel(file, &pictures_);
  return ReportFailedLoad(model, file.empty() ? path : file, "MQO model");
}

void RealKit::SetModelPosition(int model, Vec3 position) {
  if (render3d_) render3d_->SetModelPosition(model, position);
}

void RealKit::SetModelScale(int model, Vec3 scale) {
  if (render3d_) render3d_->SetModelScale(model, scale);
}

void RealKit::SetModelRotation(int model, Vec3 radians) {
  if (render3d_) render3d_->SetModelRotation(model, radians);
}

void RealKit::SetModelOpacity(int model, float opacity) {
  if (render3d_) render3d_->SetModelOpacity(model, opacity);
}

void RealKit::DrawModel(int model) {
  if (render3d_) render3d_->DrawModel(model, blend_);
}

void RealKit::SetCameraLookAt(Vec3 position, Vec3 target) {
  if (render3d_) render3d_->SetCamera(position, target);
}

// ---- Lights ----

void RealKit::SetDefaultLightEnabled(int enabled) {
  if (render3d_) render3d_->SetSunEnabled(enabled != 0);
}

void RealKit::SetDefaultLightDirection(Vec3 direction) {
  if (render3d_) render3d_->SetSunDirection(direction);
}

void RealKit::SetDefaultLightDiffuse(ColorF color) {
  if (render3d_) render3d_->SetSunDiffuse(color);
}

void RealKit::SetDefaultLightSpecular(ColorF color) {
  if (render3d_) render3d_->SetSunSpecular(color);
}

void RealKit::SetDefaultLightAmbient(ColorF color) {
  if (render3d_) render3d_->SetSunAmbient(color);
}

int RealKit::CreateSpotLight(Vec3 position, Vec3 direction, float outerAngle, float innerAngle,
                             float range, float atten0, float atten1, float atten2) {
  if (!render3d_) return -1;
  return render3d_->CreateSpotLight(position, direction, outerAngle, innerAngle, range, atten0,
                                    atten1, atten2);
}

void RealKit::SetLightEnabled(int light, int enabled) {
  if (render3d_) render3d_->SetSpotEnabled(light, enabled != 0);
}

void RealKit::SetLightPosition(int light, Vec3 position) {
  if (render3d_) render3d_->SetSpotPosition(light, position);
}

void RealKit::SetLightDirection(int light, Vec3 direction) {
  if (render3d_) render3d_->SetSpotDirection(light, direction);
}

// ---- Shadow maps ----

int RealKit::CreateShadowMap(int width, int height) {
  return render3d_ ? render3d_->CreateShadowMap(width, height) : -1;
}

void RealKit::SetShadowLightDirection(int shadowMap, Vec3 direction) {
  if (render3d_) render3d_->SetShadowDirection(shadowMap, direction);
}

void RealKit::SetShadowArea(int shadowMap, Vec3 corner1, Vec3 corner2) {
  if (render3d_) render3d_->SetShadowArea(shadowMap, corner1, corner2);
}

void RealKit::BeginShadowMapPass(int shadowMap) {
  if (render3d_) render3d_->BeginShadowPass(shadowMap);
}

void RealKit::EndShadowMapPass() {
  if (render3d_) render3d_->EndShadowPass();
}

void RealKit::UseShadowMap(int slot, int shadowMap) {
  if (render3d_) render3d_->UseShadowMap(slot, shadowMap);
}
