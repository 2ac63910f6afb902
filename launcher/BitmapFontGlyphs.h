#pragma once
// The drawn glyphs of the launcher's bitmap font (BitmapFont): plain
// characters as rows of '#' (ink) and '.' (paper), and the accented letters
// as a plain letter with a mark.
#include <cstdint>

// Private code of the dotless i, the base of the accented i's.
constexpr uint8_t kDotlessI = 0x01;

struct PlainGlyph {
  uint8_t code;
  // Rows from the top of the capitals (row 0) down: 7 rows to the baseline
  // and 2 below it; rows left out are paper.
  const char* rows[9];
};

enum GlyphMark : uint8_t { kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCaron, kCedilla };

struct ComposedGlyph {
  uint8_t code;
  uint8_t base;
  GlyphMark mark;
};

// The two rows of each mark, in GlyphMark order.
extern const char* const kMarkRows[][2];

extern const PlainGlyph kPlainGlyphs[];
extern const int32_t kPlainGlyphCount;
extern const ComposedGlyph kComposedGlyphs[];
extern const int32_t kComposedGlyphCount;
