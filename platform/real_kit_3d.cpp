// real_kit_3d.cpp -- the kit's 3D operations beyond the scene's setters (real_kit.h): loading a
// model and making a shadow map, which render/render3d.h does in GL, and drawing, which the
// frame records with the scene as it stands (render/frame_state.h) for its executor to hand to
// render3d.h. Without a GL context there is no renderer: loads give -1, so there is no handle
// to draw with.
#include "files/game_folder.h"
#include "platform/out_of_memory.h"
#include "platform/readers/load_report.h"
#include "platform/real_kit.h"
#include "platform/render/frame_state.h"
#include "platform/render/render3d.h"
#include "platform/window/window.h"

void RealKit::Start3DPart() {
  scene_ = Scene(window_->width(), window_->height());
  render3d_ = std::make_unique<Render3D>(*frame_);
  // Without its shaders the 3D part stays off and every 3D draw does nothing.
  if (!render3d_->ok()) render3d_.reset();
}

void RealKit::Stop3DPart() {
  render3d_.reset();
  // Its handles went with it.
  scene_.models.clear();
  scene_.shadowAreas.clear();
}

// ---- Models ----

int RealKit::LoadModel(const char* path) {
  if (!render3d_ || path == nullptr) return -1;
  const std::string file = ResolveDataPath(path);
  const DoingNow doing("loading ", file.empty() ? path : file.c_str());
  const int model = render3d_->LoadModel(file, &pictures_);
  if (model >= 0) scene_.models.resize(static_cast<size_t>(model) + 1);
  return ReportFailedLoad(model, file.empty() ? path : file, "MQO model");
}

void RealKit::DrawModel(int model) {
  if (scene_.Model(model) != nullptr) frame_->RecordModel(model, scene_, blend_);
}

// ---- Shadow maps ----

int RealKit::CreateShadowMap(int width, int height) {
  const int map = render3d_ ? render3d_->CreateShadowMap(width, height) : -1;
  if (map >= 0) scene_.shadowAreas.resize(static_cast<size_t>(map) + 1);
  return map;
}

void RealKit::BeginShadowMapPass(int shadowMap) {
  if (scene_.ShadowArea(shadowMap) != nullptr) frame_->RecordShadowBegin(shadowMap, scene_);
}

// Only a map handed out can have a pass to end.
void RealKit::EndShadowMapPass() {
  if (!scene_.shadowAreas.empty()) frame_->RecordShadowEnd();
}
