#pragma once
// Text drawn into a PixelCanvas in a glyph sheet font (the fonts that
// tools/scripts/make_fonts.py makes): each glyph's coverage blends the
// text's colour over what is there. A font that could not be read measures
// and draws nothing but keeps a line height, so layouts stay in place.
//
// The launcher's fonts live in "fonts" in its own folder; the game's
// dialogs take theirs from "fonts" in the game's folder.
#include <cstdint>
#include <string>

#include "launcher/PixelCanvas.h"
#include "render/text/GlyphSheetFont.h"

class CanvasFont {
public:
  // The line height of a font that is not there.
  static constexpr int32_t kFallbackLineHeight = 13;

  // Reads baseName.tga and baseName.def as named (openKind 0) or relative to
  // the start directory (1); false with a log line when they cannot be read.
  bool Load(const std::string& baseName, int openKind);
  bool Loaded() const { return font_.Loaded(); }
  const GlyphSheetFont& Glyphs() const { return font_; }

  int32_t TextWidth(const char* text) const { return font_.Loaded() ? font_.TextWidth(text) : 0; }
  int32_t LineHeight() const { return font_.Loaded() ? font_.LineHeight() : kFallbackLineHeight; }
  // The text as it fits in width pixels: whole, or its first characters and
  // "..." (as many as fit; the dots alone when none does).
  std::string Fitted(const char* text, int32_t width) const;

  // One line with its top-left corner at x, top; only the pixels inside clip
  // when one is given.
  void DrawText(PixelCanvas& canvas, int32_t x, int32_t top, const char* text, uint32_t argb,
                const PixelRect* clip = nullptr) const;
  // One line centred in the rectangle and clipped to it.
  void DrawCentered(PixelCanvas& canvas, const PixelRect& rect, const char* text, uint32_t argb) const;

private:
  GlyphSheetFont font_;
};
