#pragma once
// An outline font file (TrueType) made into glyph pictures of one size.
//
// The size is given the way the game's font requests give it: the cell
// height in pixels (ascent plus descent, the font's Windows metrics), and
// optionally an average character width in pixels, which stretches the
// glyphs horizontally until the font's average width is that many pixels.
// Glyphs are hinted, their advances whole pixels, their coverage 8 bits
// a pixel (anti-aliased).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RasterGlyph {
  bool present = false;   // the font has a glyph for the code point
  int32_t advance = 0;    // pixels from this pen position to the next
  int32_t left = 0;       // ink box: offset right of the pen
  int32_t top = 0;        // ink box: rows above the baseline
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> coverage;  // width x height, rows from the top
};

class FontRasterizer {
public:
  FontRasterizer();
  ~FontRasterizer();
  FontRasterizer(const FontRasterizer&) = delete;
  FontRasterizer& operator=(const FontRasterizer&) = delete;

  // Opens the font file at the size; averageWidth 0 keeps the font's own
  // proportions. False with the reason in error.
  bool Open(const std::string& fontFile, int32_t cellHeight, int32_t averageWidth, std::string* error);

  // Rows of the cell above the baseline (the rest is below).
  int32_t Ascent() const { return ascent_; }
  int32_t CellHeight() const { return cellHeight_; }

  // The glyph of a Unicode code point; present false (and advance 0) when
  // the font has none.
  RasterGlyph Render(uint32_t codePoint) const;

private:
  struct Library;
  std::unique_ptr<Library> library_;
  int32_t ascent_ = 0;
  int32_t cellHeight_ = 0;
};

}  // namespace platform
