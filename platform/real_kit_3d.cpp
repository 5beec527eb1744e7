// real_kit_3d.cpp -- the kit's 3D, light and shadow operations.
#include "platform/real_kit.h"
#include "platform/render3d.h"

Render3D::Render3D() = default;
Render3D::~Render3D() = default;

void RealKit::Start3DPart() {}
void RealKit::Stop3DPart() { render3d_.reset(); }

int RealKit::LoadModel(const char*) { return -1; }
void RealKit::SetModelPosition(int, Vec3) {}
void RealKit::SetModelScale(int, Vec3) {}
void RealKit::SetModelRotation(int, Vec3) {}
void RealKit::SetModelOpacity(int, float) {}
void RealKit::DrawModel(int) {}
void RealKit::SetCameraLookAt(Vec3, Vec3) {}
void RealKit::SetDefaultLightEnabled(int) {}
void RealKit::SetDefaultLightDirection(Vec3) {}
void RealKit::SetDefaultLightDiffuse(ColorF) {}
void RealKit::SetDefaultLightSpecular(ColorF) {}
void RealKit::SetDefaultLightAmbient(ColorF) {}
int RealKit::CreateSpotLight(Vec3, Vec3, float, float, float, float, float, float) { return -1; }
void RealKit::SetLightEnabled(int, int) {}
void RealKit::SetLightPosition(int, Vec3) {}
void RealKit::SetLightDirection(int, Vec3) {}
int RealKit::CreateShadowMap(int, int) { return -1; }
void RealKit::SetShadowLightDirection(int, Vec3) {}
void RealKit::SetShadowArea(int, Vec3, Vec3) {}
void RealKit::BeginShadowMapPass(int) {}
void RealKit::EndShadowMapPass() {}
void RealKit::UseShadowMap(int, int) {}
