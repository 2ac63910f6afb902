/*
 * Wraps a GlyphSheetFont and draws its glyphs into a PixelCanvas by blending. Each glyph's
 * coverage, scaled by the colour's alpha, blends the opaque colour over the pixel already there.
 * Drawing is limited to the canvas, intersected with an optional clip. Fitted shortens text to a
 * width with trailing dots.
 */
#include "launcher/CanvasFont.h"

#include <algorithm>

bool CanvasFont::Load(const std::string& baseName, int openKind) { return font_.Load(baseName.c_str(), openKind); }

void CanvasFont::DrawText(PixelCanvas& canvas, int32_t x, int32_t top, const char* text, uint32_t argb,
                          const PixelRect* clip) const {
  if (!text || !font_.Loaded()) return;
  // Intersecting with the canvas bounds keeps every Put inside the canvas even when no clip is
  // given.
  PixelRect area{0, 0, canvas.Width(), canvas.Height()};
  if (clip) {
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  const uint32_t alpha = argb >> 24;
  for (const char* p = text; *p; ++p) {
    const uint8_t code = static_cast<uint8_t>(*p);
    const int32_t advance = font_.Advance(code);
    int32_t cellX = 0, cellY = 0;
    font_.Cell(code, &cellX, &cellY);
    for (int32_t row = 0; row < font_.LineHeight(); ++row) {
      const int32_t y = top + row;
      if (y < area.top || y >= area.bottom) continue;
      for (int32_t column = 0; column < advance; ++column) {
        const int32_t px = x + column;
        if (px < area.left || px >= area.right) continue;
        // Alpha scales the coverage: coverage 255 at alpha 128 gives 128.
        const uint32_t coverage = font_.Coverage(cellX + column, cellY + row) * alpha / 255;
        if (coverage == 0) continue;
        // Coverage 0..255 as the blend's 0..256.
        const int32_t t = static_cast<int32_t>(coverage + (coverage >> 7));
        // The colour is passed fully opaque because its alpha is already folded into t.
        canvas.Put(px, y, BlendArgb(canvas.At(px, y), argb | 0xFF000000u, t));
      }
    }
    x += advance;
  }
}

std::string CanvasFont::Fitted(const char* text, int32_t width) const {
  std::string fitted = text != nullptr ? text : "";
  if (TextWidth(fitted.c_str()) <= width) return fitted;
  const int32_t dots = TextWidth("...");
  while (!fitted.empty() && TextWidth(fitted.c_str()) + dots > width) fitted.pop_back();
  return fitted + "...";
}

void CanvasFont::DrawCentered(PixelCanvas& canvas, const PixelRect& rect, const char* text, uint32_t argb) const {
  const int32_t x = rect.left + (rect.Width() - TextWidth(text)) / 2;
  const int32_t top = rect.top + (rect.Height() - LineHeight()) / 2;
  DrawText(canvas, x, top, text, argb, &rect);
}
