/*
 * Loads a glyph sheet font from its character map and TGA picture, then answers layout queries
 * from that loaded state. Load checks the two files against each other before it writes any
 * member, so a failed load leaves the font as it was. It flips the bottom-up picture into top-down
 * rows, which Cell, Coverage and Pixels rely on. Advance looks a code up through map_ into
 * advance_, and TextWidth and LayOut add those advances up to place glyphs.
 */
#include "render/text/GlyphSheetFont.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "render/picture/PictureInfo.h"
#include "render/picture/TgaPicture.h"
#include "render/text/CharacterMapFile.h"

bool GlyphSheetFont::Load(const char* baseName, int openKind) {
  const std::string base = baseName ? baseName : "";
  const std::string defName = base + ".def";
  const std::string tgaName = base + ".tga";
  CharacterMap map;
  if (!ReadCharacterMapFile(defName.c_str(), &map, openKind)) {
    Log("GlyphSheetFont : no character map %s\n", defName.c_str());
    return false;
  }
  // Line height and ascent come only from entry 0's second and third values. A map in byte-list
  // form gives 10 and 0 here.
  const int32_t lineHeight = map.tables[1][0];
  const int32_t ascent = map.tables[2][0];
  if (lineHeight < 1 || ascent > lineHeight) {
    Log("GlyphSheetFont : %s gives line height %d and ascent %d\n", defName.c_str(), lineHeight, ascent);
    return false;
  }

  TgaPicture tga;
  PictureInfo info;
  if (!tga.ReadHeader(tgaName.c_str(), openKind, &info) || info.width < kColumns || info.height < 1 ||
      info.width > kMaxSide || info.height > kMaxSide) {
    Log("GlyphSheetFont : no glyph sheet %s\n", tgaName.c_str());
    return false;
  }
  const int32_t width = info.width;
  const int32_t height = info.height;
  std::vector<uint32_t> bottomUp(static_cast<size_t>(width) * height);
  PictureInfo loaded;
  int32_t level = 0;
  if (!tga.Load(tgaName.c_str(), openKind, bottomUp.data(), bottomUp.size(), &loaded, &level) ||
      loaded.width != width || loaded.height != height) {
    Log("GlyphSheetFont : cannot read the glyph sheet %s\n", tgaName.c_str());
    return false;
  }
  // Cells fill rows of 16, so the entry count rounds up: 17 entries need 2 rows, and with a line
  // height of 10 the sheet must be at least 20 pixels high.
  const int32_t rows = (map.entries + kColumns - 1) / kColumns;
  if (rows * lineHeight > height) {
    Log("GlyphSheetFont : %s holds %d lines of %d pixels, %s has %d entries\n", tgaName.c_str(),
        height / lineHeight, lineHeight, defName.c_str(), map.entries);
    return false;
  }

  name_ = base;
  sheetWidth_ = width;
  sheetHeight_ = height;
  cellWidth_ = width / kColumns;
  lineHeight_ = lineHeight;
  ascent_ = ascent;
  entries_ = map.entries;
  std::memcpy(map_, map.map, sizeof map_);
  // Advances are clamped to the cell width, and entries past the map's count get 0. For example, a
  // sheet 256 wide has 16-pixel cells, so a value of 20 becomes 16.
  for (int32_t n = 0; n < 256; ++n) advance_[n] = n < map.entries ? std::min<int32_t>(map.tables[0][n], cellWidth_) : 0;
  pixels_.resize(bottomUp.size());
  // Row y of the top-down copy is row height-1-y of the loaded picture: with a height of 64, row 0
  // takes loaded row 63.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&pixels_[static_cast<size_t>(y) * width], &bottomUp[static_cast<size_t>(height - 1 - y) * width],
                sizeof(uint32_t) * width);
  return true;
}

void GlyphSheetFont::Cell(uint8_t code, int32_t* x, int32_t* y) const {
  const int32_t n = map_[code];
  *x = (n % kColumns) * cellWidth_;
  *y = (n / kColumns) * lineHeight_;
}

uint8_t GlyphSheetFont::Coverage(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= sheetWidth_ || y >= sheetHeight_) return 0;
  return static_cast<uint8_t>(pixels_[static_cast<size_t>(y) * sheetWidth_ + x] >> 24);
}

int32_t GlyphSheetFont::TextWidth(const char* text, size_t length) const {
  int32_t width = 0;
  for (size_t i = 0; text && i < length; ++i) width += Advance(static_cast<uint8_t>(text[i]));
  return width;
}

int32_t GlyphSheetFont::TextWidth(const char* text) const { return text ? TextWidth(text, std::strlen(text)) : 0; }

int32_t GlyphSheetFont::LayOut(const char* text, int32_t maxWidth, std::vector<Placed>* out) const {
  out->clear();
  if (!text || !*text) return 0;
  int32_t lines = 1;
  int32_t x = 0;
  int32_t y = 0;
  const char* p = text;
  while (*p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break, while each lone CR or LF is its own break, so "a\r\r" lays out
      // as three lines.
      p += (c == '\r' && p[1] == '\n') ? 2 : 1;
      x = 0;
      y += lineHeight_;
      ++lines;
      continue;
    }
    // The spaces before the next word and the word itself.
    const char* word = p;
    while (*word == ' ') ++word;
    const char* end = word;
    while (*end && *end != ' ' && *end != '\r' && *end != '\n') ++end;
    const int32_t spaces = TextWidth(p, static_cast<size_t>(word - p));
    const int32_t wordWidth = TextWidth(word, static_cast<size_t>(end - word));
    // A word wraps only when something already sits on the line and the word is not empty, so a
    // word wider than maxWidth is placed alone. Spaces with no word after them are placed, not
    // wrapped.
    if (x > 0 && end > word && x + spaces + wordWidth > maxWidth) {
      x = 0;
      y += lineHeight_;
      ++lines;
    } else {
      for (const char* s = p; s < word; ++s) {
        out->push_back({static_cast<uint8_t>(*s), x, y});
        x += Advance(static_cast<uint8_t>(*s));
      }
    }
    for (const char* s = word; s < end; ++s) {
      out->push_back({static_cast<uint8_t>(*s), x, y});
      x += Advance(static_cast<uint8_t>(*s));
    }
    p = end;
  }
  return lines;
}
