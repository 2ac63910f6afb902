/*
 * Builds a glyph table for all 256 character codes once, on first use, from the drawn plain glyphs
 * and the composed accented ones, then measures and draws text from it. Each glyph is 11 rows of 5
 * bits. Drawing fills one scale-by-scale square for every set bit, moving right by the advance for
 * each character. Characters without a glyph are drawn from a hollow box instead of the table.
 */
#include "launcher/BitmapFont.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "launcher/BitmapFontGlyphs.h"

namespace {

// Rows and presence are kept per character code, so a byte of text indexes both directly; a code
// with no glyph has all-zero rows and present false.
struct GlyphTable {
  std::array<std::array<uint8_t, BitmapFont::kLineRows>, 256> rows{};
  std::array<bool, 256> present{};
};

// A '#' in column i sets bit 4 - i, so "#...#" gives 0x11. Any other character is paper. Reading
// stops at the string's end or after 5 columns, and a null row gives 0.
uint8_t RowBits(const char* row) {
  uint8_t bits = 0;
  for (int32_t i = 0; i < BitmapFont::kGlyphWidth && row != nullptr && row[i] != '\0'; ++i) {
    if (row[i] == '#') bits = static_cast<uint8_t>(bits | (0x10 >> i));
  }
  return bits;
}

bool IsCapitalBase(uint8_t base) { return base >= 'A' && base <= 'Z'; }

GlyphTable BuildTable() {
  GlyphTable t;
  for (int32_t i = 0; i < kPlainGlyphCount; ++i) {
    const PlainGlyph& g = kPlainGlyphs[i];
    // The 9 drawn rows land below the two accent rows, in table rows 2 to 10.
    for (int32_t r = 0; r < 9; ++r) t.rows[g.code][BitmapFont::kAccentRows + r] = RowBits(g.rows[r]);
    t.present[g.code] = true;
  }
  for (int32_t i = 0; i < kComposedGlyphCount; ++i) {
    const ComposedGlyph& g = kComposedGlyphs[i];
    // This copies the base's rows, so the base must already be built: a plain glyph, or a composed
    // one that comes earlier in the list.
    auto rows = t.rows[g.base];
    const char* const* mark = kMarkRows[g.mark];
    // The cedilla hangs below the baseline; the other marks sit above the
    // capitals, or in the two empty top rows of a small letter.
    int32_t first;
    // For the cedilla the mark fills rows 9 and 10, below the baseline. Other marks fill rows 0
    // and 1 over a capital, or rows 2 and 3 over any other base.
    if (g.mark == kCedilla) first = BitmapFont::kBaselineRow;
    else first = IsCapitalBase(g.base) ? 0 : BitmapFont::kAccentRows;
    // The mark is ORed in, so it adds ink to the base's rows and never removes any.
    rows[first] = static_cast<uint8_t>(rows[first] | RowBits(mark[0]));
    rows[first + 1] = static_cast<uint8_t>(rows[first + 1] | RowBits(mark[1]));
    t.rows[g.code] = rows;
    t.present[g.code] = true;
  }
  // The private base of the accented i's is no character of its own.
  t.present[kDotlessI] = false;
  t.rows[kDotlessI] = {};
  return t;
}

// The function-local static builds the table once, on the first call from any of the font's
// functions.
const GlyphTable& Table() {
  static const GlyphTable table = BuildTable();
  return table;
}

// A character without a glyph: a hollow box of the capitals' height.
void BoxRows(uint8_t rows[BitmapFont::kLineRows]) {
  // Rows 2 and 8 are fully inked (0x1F), and rows 3 to 7 ink only the two outer columns (0x11).
  std::memset(rows, 0, BitmapFont::kLineRows);
  rows[BitmapFont::kAccentRows] = 0x1F;
  for (int32_t r = 1; r < 6; ++r) rows[BitmapFont::kAccentRows + r] = 0x11;
  rows[BitmapFont::kAccentRows + 6] = 0x1F;
}

}  // namespace

bool BitmapFont::HasGlyph(uint8_t c) { return Table().present[c]; }

void BitmapFont::GlyphRows(uint8_t c, uint8_t rows[kLineRows]) {
  if (!HasGlyph(c)) {
    BoxRows(rows);
    return;
  }
  std::memcpy(rows, Table().rows[c].data(), kLineRows);
}

int32_t BitmapFont::TextWidth(const char* text, int32_t scale, bool bold) {
  // Null text, empty text and a scale of zero or less all measure 0.
  if (text == nullptr || text[0] == '\0' || scale <= 0) return 0;
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  // The last character needs no gap after it; bold adds one pixel.
  return ((n - 1) * kAdvance + kGlyphWidth) * scale + (bold ? 1 : 0);
}

void BitmapFont::DrawText(PixelCanvas& canvas, int32_t x, int32_t top, const char* text, uint32_t argb,
                          int32_t scale, bool bold, const PixelRect* clip) {
  if (text == nullptr || scale <= 0) return;
  // x moves by kAdvance * scale for every character, including those drawn as a box.
  for (const char* p = text; *p != '\0'; ++p, x += kAdvance * scale) {
    uint8_t rows[kLineRows];
    GlyphRows(static_cast<uint8_t>(*p), rows);
    for (int32_t r = 0; r < kLineRows; ++r) {
      for (int32_t c = 0; c < kGlyphWidth; ++c) {
        if ((rows[r] & (0x10 >> c)) == 0) continue;
        // Bold widens each cell by one pixel to the right, which merges it with its right
        // neighbour.
        PixelRect cell{x + c * scale, top + r * scale, x + (c + 1) * scale + (bold ? 1 : 0),
                       top + (r + 1) * scale};
        if (clip != nullptr) {
          // The cell is cut to the clip rectangle by intersecting their edges.
          cell.left = std::max(cell.left, clip->left);
          cell.top = std::max(cell.top, clip->top);
          cell.right = std::min(cell.right, clip->right);
          cell.bottom = std::min(cell.bottom, clip->bottom);
        }
        canvas.FillRect(cell, argb);
      }
    }
  }
}

void BitmapFont::DrawCentered(PixelCanvas& canvas, const PixelRect& rect, const char* text, uint32_t argb,
                              int32_t scale, bool bold) {
  const int32_t width = TextWidth(text, scale, bold);
  const int32_t height = LineHeight(scale);
  // For a rectangle 100 wide and text 23 wide, x is rect.left + 38 because the division truncates.
  // Text wider than the rectangle gives a negative offset, and the clip then cuts it on both
  // sides.
  const int32_t x = rect.left + (rect.Width() - width) / 2;
  const int32_t top = rect.top + (rect.Height() - height) / 2;
  DrawText(canvas, x, top, text, argb, scale, bold, &rect);
}
