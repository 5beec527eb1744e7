// real_kit_2d.cpp -- the kit's 2D and text operations.
#include "platform/real_kit.h"
#include "platform/render2d.h"
#include "platform/text.h"

Render2D::Render2D() = default;
Render2D::~Render2D() = default;
TextRenderer::TextRenderer(Render2D&) {}
TextRenderer::~TextRenderer() = default;

void RealKit::Start2DPart() {}
void RealKit::Stop2DPart() {
  text_.reset();
  render2d_.reset();
}

int RealKit::LoadImage(const char*, int) { return -1; }
void RealKit::DrawImageRotated(int, int, double, double, int, int, int) {}
void RealKit::DrawRectangle(int, int, int, int, unsigned, int) {}
int RealKit::CreateFontToHandle(const char*, int, int, int, int, int, int, int) { return -1; }
void RealKit::DrawText(int, int, unsigned, int, const char*, const char*) {}
int RealKit::MeasureText(int, const char*, const char*) { return 0; }
