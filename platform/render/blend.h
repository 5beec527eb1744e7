// blend.h -- the kit's blend modes as OpenGL blend state and shader factors.
#pragma once

struct BlendState {
  int mode = 0;       // 0 none, 1 alpha, 2 additive, 10 inverted colour
  int parameter = 0;  // 0..255
};

// What a fragment shader does for the current blend mode: it outputs
// rgb' = invert ? 1 - rgb : rgb and alpha' = alpha x alphaScale (alpha being the image's or
// material's own alpha), and the GL blend function set by ApplyBlend does the rest.
struct BlendShading {
  float alphaScale;
  float invert;  // 0 or 1
};

// Sets glBlendFunc/glEnable for the mode and returns the factors for the shader. Needs a
// current GL context.
BlendShading ApplyBlend(const BlendState& blend);

// The state as the kit keeps it: unknown modes draw as none, the parameter is clamped.
BlendState MakeBlendState(int mode, int parameter);
