// lighting_shader.h -- the model shaders: the fixed-function light model per pixel, and depth only.
#pragma once

#include <epoxy/gl.h>

#include "platform/render/scene.h"  // kMaxSpotLights, SceneBlock

// The uniform buffer binding the lit programs read their Scene block from.
constexpr GLuint kSceneBlockBinding = 0;

// Texture units the model shader reads.
constexpr int kMaterialTextureUnit = 0;
constexpr int kShadowTextureUnit = 1;

// The lit program: per-vertex position, normal, uv and base colour (attributes 0 to 3).
struct LightingProgram {
  GLuint program = 0;
  // Per draw
  GLint model = -1, normalMatrix = -1, alphaScale = -1, invert = -1;
  // Per material
  GLint diffuse = -1, ambient = -1, emissive = -1, specular = -1, power = -1, useTexture = -1;
  // The camera, lights and shadow come from the Scene block (kSceneBlockBinding).
};

// Writes depth only, for the shadow map; what lies outside the box is cut away (clip
// distances 0 to 5).
struct DepthProgram {
  GLuint program = 0;
  GLint model = -1, viewProjection = -1, boxMin = -1, boxMax = -1;
};

// Compile and link; program 0 when the driver refuses (the log goes to stderr). A variant
// carries the code of `spots` spot lights (0 to kMaxSpotLights), and the shadow and texture
// code only when asked for.
LightingProgram MakeLightingProgram(int spots, bool shadows, bool textured);
DepthProgram MakeDepthProgram();
