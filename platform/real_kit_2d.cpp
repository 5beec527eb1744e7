// real_kit_2d.cpp -- the kit's 2D and text operations, handed to Render2D and TextRenderer.
#include <string>

#include "files/game_folder.h"
#include "platform/out_of_memory.h"
#include "platform/readers/load_report.h"
#include "platform/real_kit.h"
#include "platform/render/frame_state.h"
#include "platform/render/render2d.h"
#include "platform/text/text.h"

void RealKit::Start2DPart() {
  Stop2DPart();
  render2d_ = std::make_unique<Render2D>(*frame_);
  text_ = std::make_unique<TextRenderer>(*render2d_);
}

void RealKit::Stop2DPart() {
  text_.reset();  // its textures go back through Render2D
  render2d_.reset();
}

// Without a GL context (InitLibrary failed or not yet called) there is no 2D part: loads
// give -1 and drawing does nothing.

namespace {
// A blended drawing at strength 0 leaves the picture as it was (2D never touches depth); the
// game draws several such every frame (a faded GO, the hit flash, the pause image), and
// software GL would shade every one of their pixels for nothing.
bool Invisible(const BlendState& blend) { return blend.mode != 0 && blend.parameter == 0; }
}  // namespace

int RealKit::LoadImage(const char* path, int) {
  if (!render2d_ || path == nullptr) return -1;
  const std::string file = ResolveDataPath(path);
  const DoingNow doing("loading ", file.empty() ? path : file.c_str());
  const int image = render2d_->LoadImage(file.c_str(), &pictures_);
  return ReportFailedLoad(image, file.empty() ? path : file, "PNG image");
}

void RealKit::DrawImageRotated(int x, int y, double scale, double angle, int image,
                               int transparent, int mirror) {
  if (!render2d_ || Invisible(blend_)) return;
  render2d_->DrawImage(x, y, scale, angle, image, transparent != 0, mirror != 0, blend_);
}

void RealKit::DrawRectangle(int x1, int y1, int x2, int y2, unsigned color, int fill) {
  if (!render2d_ || Invisible(blend_)) return;
  render2d_->DrawRectangle(x1, y1, x2, y2, color, fill != 0, blend_);
}

int RealKit::CreateFontToHandle(const char* face, int size, int thickness, int fontType, int,
                                int outlineSize, int italic, int reuseHandle) {
  if (!text_) return -1;
  const DoingNow doing("opening the font ", face != nullptr ? face : "");
  return text_->CreateFont(face != nullptr ? face : "", size, thickness, fontType, outlineSize,
                           italic, reuseHandle);
}

void RealKit::DrawText(int x, int y, unsigned color, int font, const char*, const char* text) {
  if (!text_ || text == nullptr || Invisible(blend_)) return;
  text_->Draw(x, y, color, font, text, blend_);
}

int RealKit::MeasureText(int font, const char*, const char* text) {
  if (!text_ || text == nullptr) return 0;
  return text_->Measure(font, text);
}
