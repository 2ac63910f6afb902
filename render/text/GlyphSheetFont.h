#pragma once
// A font drawn from a glyph sheet: the picture NAME.tga of white glyphs whose
// alpha is their coverage, and its character map file NAME.def (the form the
// menu engine's materials read). The menu engine shows the same font through
// the kit NAME.msh, whose areas are the cells below, one per entry.
//
// Layout of a sheet: entry n of the character map (line n of NAME.def) draws
// the character that line names, from cell n: column n % 16, row n / 16,
// counted from the picture's top-left corner; a cell is (sheet width / 16)
// pixels wide and one line high. A glyph's pen starts at its cell's left
// edge and its baseline lies `ascent` rows below the cell's top. The three
// values of entry n are the glyph's advance in pixels, the line height and
// the ascent. Characters the map does not name draw entry 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GlyphSheetFont {
public:
  static constexpr int32_t kColumns = 16;
  // The sheets the tools make hold the Windows-1252 codes 0x20 to 0xFF in
  // order, entry 0 being the space.
  static constexpr uint8_t kFirstCode = 0x20;
  static constexpr int32_t kEntries = 256 - kFirstCode;
  static constexpr int32_t kMaxSide = 4096;

  struct Placed {
    uint8_t code;
    int32_t x;  // pen position from the text's left edge
    int32_t y;  // top of the glyph's line from the text's top
  };

  // Reads baseName + ".def" and baseName + ".tga", relative to the start
  // directory (openKind 1) or as named (0). False, with a log line and the
  // font as it was, when either file is missing or the two do not agree.
  bool Load(const char* baseName, int openKind = 1);
  bool Loaded() const { return !pixels_.empty(); }
  const std::string& Name() const { return name_; }

  int32_t LineHeight() const { return lineHeight_; }
  int32_t Ascent() const { return ascent_; }
  int32_t Advance(uint8_t code) const { return advance_[map_[code]]; }
  // Top-left pixel of the character's cell, rows counted from the top.
  void Cell(uint8_t code, int32_t* x, int32_t* y) const;
  int32_t SheetWidth() const { return sheetWidth_; }
  int32_t SheetHeight() const { return sheetHeight_; }
  // The sheet as 0xAARRGGBB words, rows from the top.
  const uint32_t* Pixels() const { return pixels_.data(); }
  // Alpha of the sheet's pixel (x, y), rows from the top; 0 outside.
  uint8_t Coverage(int32_t x, int32_t y) const;

  // Width of the first length characters on one line (line breaks count as
  // glyphs of entry 0).
  int32_t TextWidth(const char* text, size_t length) const;
  int32_t TextWidth(const char* text) const;

  // Lays a zero-terminated text out in lines at most maxWidth pixels wide:
  // CR, LF and CR LF end a line; a word that would pass the width starts a
  // new line (the spaces before it are dropped); a word wider than the
  // width stands alone on its line, as wide as it is. Line breaks place no
  // glyph. The number of lines is returned.
  int32_t LayOut(const char* text, int32_t maxWidth, std::vector<Placed>* out) const;

private:
  std::string name_;
  std::vector<uint32_t> pixels_;
  int32_t sheetWidth_ = 0;
  int32_t sheetHeight_ = 0;
  int32_t cellWidth_ = 0;
  int32_t lineHeight_ = 0;
  int32_t ascent_ = 0;
  int32_t entries_ = 0;
  uint8_t map_[256] = {};
  int32_t advance_[256] = {};
};
