#pragma once
// The launcher's own small bitmap font for its captions: the printable
// Windows-1252 characters on a grid 5 pixels wide and 11 rows high, at an
// integer scale. The rows of a glyph: 2 for the accents of capitals, 7 down
// to the baseline, 2 for descenders and cedillas. Accented letters are the
// plain letter with its accent mark; a character without a glyph draws as a
// hollow box. Bold doubles every stroke one pixel to the right.
#include <cstdint>

#include "launcher/PixelCanvas.h"

class BitmapFont {
public:
  static constexpr int32_t kGlyphWidth = 5;
  static constexpr int32_t kAdvance = 6;      // columns from one character to the next
  static constexpr int32_t kAccentRows = 2;   // above the capitals
  static constexpr int32_t kBaselineRow = 9;  // rows above the baseline, accents included
  static constexpr int32_t kLineRows = 11;

  // True when the character has a glyph of its own.
  static bool HasGlyph(uint8_t c);
  // The glyph's rows, top first; bit 4 of a row is its leftmost column.
  static void GlyphRows(uint8_t c, uint8_t rows[kLineRows]);

  // Width and height of a line of text in pixels.
  static int32_t TextWidth(const char* text, int32_t scale, bool bold);
  static int32_t LineHeight(int32_t scale) { return kLineRows * scale; }

  // Draws one line with its top-left corner (the top of the accent rows) at
  // x, top; only the pixels inside clip when one is given.
  static void DrawText(PixelCanvas& canvas, int32_t x, int32_t top, const char* text, uint32_t argb,
                       int32_t scale, bool bold, const PixelRect* clip = nullptr);
  // Draws one line centred horizontally and vertically in the rectangle,
  // clipped to it (a line wider than the rectangle loses both ends).
  static void DrawCentered(PixelCanvas& canvas, const PixelRect& rect, const char* text, uint32_t argb,
                           int32_t scale, bool bold);
};
