// lighting_shader.cpp -- shader sources for lit models and for the shadow map's depth pass.
//
// The light model is the classic fixed-function one, with material colours from the model file:
//   colour = clamp(emissive + ambient x sum(light ambient) + diffuse x sum(light diffuse x N.L))
//            x texture + clamp(specular x sum(light specular x (N.H)^power))
// with the spot lights' terms scaled by their cone factor and 1 / (a0 + a1 d + a2 d^2), and the
// directional light's diffuse and specular terms by the shadow map's verdict.
#include "platform/render/lighting_shader.h"

#include <string>

#include "platform/render/gl_util.h"

namespace {

// The directional light is worked out at the vertices, as the fixed-function pipeline does: the
// flat course covers the whole screen and per-pixel lighting of it costs software GL more than
// a frame allows. The spot light and the shadow lookup are per pixel, so that the headlight's
// cone and the shadows keep their shapes on the course's large faces.
// The camera, the lights and the shadow map's matrix: one block for every lit program, laid out
// as SceneBlock (scene.h).
const char* kSceneBlock = R"(
layout(std140) uniform Scene {
  mat4 uViewProjection;
  mat4 uShadowMatrix;
  vec4 uEye;           // xyz
  vec4 uSunDirection;  // the way the light travels, unit length; w 1 while on
  vec4 uSunDiffuse;
  vec4 uSunSpecular;
  vec4 uSunAmbient;
  vec4 uSpotPosition[4];
  vec4 uSpotDirection[4];
  vec4 uSpotCone[4];  // cosines of half the outer and half the inner cone angle, range
  vec4 uSpotAttenuation[4];
  vec4 uSpotDiffuse[4];
  vec4 uSpotSpecular[4];
  vec4 uSpotAmbient[4];
  vec4 uShadowBias;  // x
};
)";

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;

uniform float uDiffuse;
uniform vec3 uAmbient;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uPower;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vShadow;
out vec3 vUnshadowed;  // emissive + ambient
out vec3 vDiffuse;     // the directional light's diffuse term, before the shadow
out vec3 vSpecular;    // and its highlight

void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 n = normalize(uNormalMatrix * aNormal);
  vWorld = world.xyz;
  vNormal = n;
  vUv = aUv;
  vColor = aColor;
  vShadow = (uShadowMatrix * world).xyz;
  vec3 base = aColor.rgb;
  vUnshadowed = base * uEmissive;
  vDiffuse = vec3(0.0);
  vSpecular = vec3(0.0);
  if (uSunDirection.w > 0.5) {
    vec3 l = -uSunDirection.xyz;
    float nl = dot(n, l);
    vUnshadowed += base * uAmbient * uSunAmbient.rgb;
    if (nl > 0.0) {
      vDiffuse = base * uDiffuse * uSunDiffuse.rgb * nl;
      vec3 v = normalize(uEye.xyz - world.xyz);
      vSpecular = uSpecular * uSunSpecular.rgb * pow(max(dot(n, normalize(l + v)), 1e-6), uPower);
    }
  }
  gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vShadow;
in vec3 vUnshadowed;
in vec3 vDiffuse;
in vec3 vSpecular;
out vec4 fragColor;

uniform float uDiffuse;
uniform vec3 uAmbient;
uniform vec3 uSpecular;
uniform float uPower;
uniform float uUseTexture;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;

uniform float uAlphaScale;
uniform float uInvert;

#if SPOTS > 0
// One spot light's terms. Written without `continue`: software GL keeps a loop's lanes apart
// with masks, and a loop that can skip is far dearer to it than a plain test.
void AddSpot(int i, vec3 base, vec3 n, vec3 v, inout vec3 lightSum, inout vec3 specular) {
  vec3 toLight = uSpotPosition[i].xyz - vWorld;
  float d = length(toLight);
  vec3 l = d > 0.0 ? toLight / d : vec3(0.0, 1.0, 0.0);
  float rho = dot(-l, uSpotDirection[i].xyz);
  float cone = clamp((rho - uSpotCone[i].x) / max(uSpotCone[i].y - uSpotCone[i].x, 1e-6), 0.0, 1.0);
  if (d <= uSpotCone[i].z && cone > 0.0) {
    vec3 a = uSpotAttenuation[i].xyz;
    float denominator = a.x + a.y * d + a.z * d * d;
    float strength = cone / (denominator > 0.0 ? denominator : 1.0);
    lightSum += base * uAmbient * uSpotAmbient[i].rgb * strength;
    float nl = dot(n, l);
    if (nl > 0.0) {
      lightSum += base * uDiffuse * uSpotDiffuse[i].rgb * (nl * strength);
      float highlight = pow(max(dot(n, normalize(l + v)), 1e-6), uPower);
      specular += uSpecular * uSpotSpecular[i].rgb * (highlight * strength);
    }
  }
}
#endif

void main() {
  vec3 base = vColor.rgb;
  vec3 diffuse = vDiffuse;
  vec3 specular = vSpecular;
#ifdef SHADOWS
  // 1 where the directional light reaches, 0 in shadow. One lookup of the compared map with
  // linear filtering blends the verdicts of the four nearest texels: a soft edge for the price
  // of one lookup, which is all software GL can afford over the whole screen. Outside the map
  // the lookup reads its empty rim; beyond its far end the clamped depth still compares true
  // against the cleared depth, so no test of the box is needed here.
  float lit = texture(uShadowMap, vec3(vShadow.xy, vShadow.z - uShadowBias.x));
  diffuse *= lit;
  specular *= lit;
#endif
  vec3 lightSum = vUnshadowed + diffuse;

#if SPOTS > 0
  {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye.xyz - vWorld);
    for (int i = 0; i < SPOTS; ++i) AddSpot(i, base, n, v, lightSum, specular);
  }
#endif

  vec3 colour = clamp(lightSum, 0.0, 1.0);
#ifdef TEXTURED
  vec4 texel = uUseTexture > 0.5 ? texture(uTexture, vUv) : vec4(1.0);
#else
  vec4 texel = vec4(1.0);
#endif
  colour = clamp(colour * texel.rgb + clamp(specular, 0.0, 1.0), 0.0, 1.0);
  colour = mix(colour, vec3(1.0) - colour, uInvert);
  fragColor = vec4(colour, clamp(vColor.a * texel.a * uAlphaScale, 0.0, 1.0));
}
)";

// Casters are cut to the shadow box, so that only what stands inside it casts a shadow.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec3 uBoxMin;
uniform vec3 uBoxMax;
out float gl_ClipDistance[6];
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 below = world.xyz - uBoxMin;
  vec3 above = uBoxMax - world.xyz;
  gl_ClipDistance[0] = below.x;
  gl_ClipDistance[1] = above.x;
  gl_ClipDistance[2] = below.y;
  gl_ClipDistance[3] = above.y;
  gl_ClipDistance[4] = below.z;
  gl_ClipDistance[5] = above.z;
  gl_Position = uViewProjection * world;
}
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

}  // namespace

LightingProgram MakeLightingProgram(int spots, bool shadows, bool textured) {
  // Software GL runs every instruction of a shader whether a branch is taken or not, so the
  // spot-light, shadow and texture code are only compiled into the variants that use them,
  // and the spot lights' loop runs a fixed count.
  const std::string vertex = std::string("#version 330 core\n") + kSceneBlock + kLitVertex;
  std::string fragment = "#version 330 core\n";
  fragment += "#define SPOTS " + std::to_string(spots) + "\n";
  if (shadows) fragment += "#define SHADOWS\n";
  if (textured) fragment += "#define TEXTURED\n";
  fragment += kSceneBlock;
  fragment += kLitFragment;
  LightingProgram p;
  p.program = CompileProgram("model", vertex.c_str(), fragment.c_str());
  if (p.program == 0) return p;
  auto at = [&](const char* name) { return UniformAt(p.program, name); };
  p.model = at("uModel");
  p.normalMatrix = at("uNormalMatrix");
  p.alphaScale = at("uAlphaScale");
  p.invert = at("uInvert");
  p.diffuse = at("uDiffuse");
  p.ambient = at("uAmbient");
  p.emissive = at("uEmissive");
  p.specular = at("uSpecular");
  p.power = at("uPower");
  p.useTexture = at("uUseTexture");
  BindUniformBlock(p.program, "Scene", kSceneBlockBinding);
  glUseProgram(p.program);
  glUniform1i(at("uTexture"), kMaterialTextureUnit);
  glUniform1i(at("uShadowMap"), kShadowTextureUnit);
  glUseProgram(0);
  return p;
}

DepthProgram MakeDepthProgram() {
  DepthProgram p;
  p.program = CompileProgram("shadow depth", kDepthVertex, kDepthFragment);
  if (p.program == 0) return p;
  p.model = UniformAt(p.program, "uModel");
  p.viewProjection = UniformAt(p.program, "uViewProjection");
  p.boxMin = UniformAt(p.program, "uBoxMin");
  p.boxMax = UniformAt(p.program, "uBoxMax");
  return p;
}
