/*
 * Turns a text into two triangles per visible glyph. It lays the text out with the font, offsets
 * each placed glyph by the box corner, and clips it at the box's right and bottom edges. It then
 * maps the kept rectangle onto the same-sized part of the glyph's cell in the sheet.
 */
#include "render/text/TextQuads.h"

#include <algorithm>
#include <limits>

int32_t BuildTextQuads(const GlyphSheetFont& font, const char* text, const TextBox& box, uint32_t colour,
                       std::vector<TextVertex>* out) {
  out->clear();
  if (!font.Loaded() || !text) return 0;
  const bool bounded = box.width > 0 && box.height > 0;
  std::vector<GlyphSheetFont::Placed> placed;
  font.LayOut(text, bounded ? box.width : std::numeric_limits<int32_t>::max(), &placed);
  // Edges are computed in 64 bits so that neither left + width nor the corner plus a pen position
  // can overflow 32 bits.
  const int64_t right = bounded ? int64_t{box.left} + box.width : std::numeric_limits<int64_t>::max();
  const int64_t bottom = bounded ? int64_t{box.top} + box.height : std::numeric_limits<int64_t>::max();
  const float sheetWidth = static_cast<float>(font.SheetWidth());
  const float sheetHeight = static_cast<float>(font.SheetHeight());
  int32_t glyphs = 0;
  for (const GlyphSheetFont::Placed& g : placed) {
    const int64_t x0 = int64_t{box.left} + g.x;
    const int64_t y0 = int64_t{box.top} + g.y;
    const int32_t advance = font.Advance(g.code);
    // Glyphs with no advance draw nothing, and glyphs starting at or past the right or bottom edge
    // are dropped; a glyph that straddles an edge is cut instead.
    if (advance <= 0 || x0 >= right || y0 >= bottom) continue;
    const int64_t x1 = std::min<int64_t>(x0 + advance, right);
    const int64_t y1 = std::min<int64_t>(y0 + font.LineHeight(), bottom);
    int32_t cellX = 0;
    int32_t cellY = 0;
    font.Cell(g.code, &cellX, &cellY);
    // Pixel centres lie on whole coordinates: a glyph's pixels run from
    // its corner - 0.5.
    const float left = static_cast<float>(x0) - 0.5f;
    const float top = static_cast<float>(y0) - 0.5f;
    const float rightEdge = static_cast<float>(x1) - 0.5f;
    const float bottomEdge = static_cast<float>(y1) - 0.5f;
    const float u0 = static_cast<float>(cellX) / sheetWidth;
    const float v0 = static_cast<float>(cellY) / sheetHeight;
    // The texture span equals the clipped screen span, so pixels map one to one. For example, a
    // glyph cut to 5 pixels at cellX 32 on a 256-wide sheet takes u from 0.125 to 37/256.
    const float u1 = static_cast<float>(cellX + (x1 - x0)) / sheetWidth;
    const float v1 = static_cast<float>(cellY + (y1 - y0)) / sheetHeight;
    const TextVertex topLeft{left, top, 0.0f, 1.0f, colour, u0, v0};
    const TextVertex topRight{rightEdge, top, 0.0f, 1.0f, colour, u1, v0};
    const TextVertex bottomLeft{left, bottomEdge, 0.0f, 1.0f, colour, u0, v1};
    const TextVertex bottomRight{rightEdge, bottomEdge, 0.0f, 1.0f, colour, u1, v1};
    out->insert(out->end(), {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft});
    ++glyphs;
  }
  return glyphs;
}
