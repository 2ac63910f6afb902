#pragma once
// The renderers' text font on the OpenGL device: the glyph sheet
// "fonts/Arial14x10" (relative to the start directory; the "Arial" of
// height 14 and width 10 that the text command asks for, made by
// tools/scripts/make_fonts.py) as a device texture, and the text command's
// draw with it.
#include <cstdint>
#include <vector>

#include "render/text/GlyphSheetFont.h"
#include "render/text/TextQuads.h"

namespace gl {
class Device;
}
struct TextDesc;

class GlTextFont {
public:
  static constexpr const char* kFontName = "fonts/Arial14x10";

  // Reads the sheet and makes its texture, once per device; false, with a
  // log line the first time, when there is no font (text is not drawn).
  bool Make(gl::Device& device);
  // Forgets the texture (the device is gone or about to go).
  void Drop(gl::Device& device);
  bool Exists() const { return texture_ != 0; }
  const GlyphSheetFont& Font() const { return font_; }

  // The record's text from (x, y) truncated to whole pixels, in its colour:
  // boxed, with word breaks in the 256 x 256 pixels right of and below it;
  // otherwise one line a line break, unclipped.
  void Draw(gl::Device& device, const TextDesc& text, bool boxed);

  static constexpr int32_t kBoxSize = 256;

private:
  GlyphSheetFont font_;
  uint32_t texture_ = 0;
  bool reported_ = false;
  std::vector<TextVertex> vertices_;
};
