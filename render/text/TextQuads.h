#pragma once
// A text laid out in a glyph sheet font as screen quads: two triangles a
// glyph of pre-transformed vertices (x, y, z, reciprocal w, colour, u, v:
// the renderers' screen vertex format 0x144), with the sheet's rows counted
// from the top (v = 0 at the top row).
#include <cstdint>
#include <vector>

#include "render/text/GlyphSheetFont.h"

struct TextVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TextVertex) == 28, "screen vertices are 28 bytes");

struct TextBox {
  int32_t left = 0;
  int32_t top = 0;
  // Word breaks at this width and glyphs clipped to the box; 0 or less:
  // one line per line break, nothing clipped.
  int32_t width = 0;
  int32_t height = 0;
};

// Appends six vertices a visible glyph (cut at the box's right and bottom
// edges) to out, which is emptied first; returns the glyphs placed.
int32_t BuildTextQuads(const GlyphSheetFont& font, const char* text, const TextBox& box, uint32_t colour,
                       std::vector<TextVertex>* out);
