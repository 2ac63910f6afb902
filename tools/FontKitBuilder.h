#pragma once
// Fonts for the menus and the renderers' text, made from outline fonts: a
// glyph sheet (TGA), its character map file (".def") and its material kit
// (a scene file whose one material draws the sheet and whose areas are the
// glyph cells), in the layout GlyphSheetFont describes. The Windows-1252
// codes 0x20 to 0xFF are covered; a code the font has no glyph for (and
// the code page's unassigned ones) draws empty, as wide as a space.
#include <cstdint>
#include <string>

struct FontKitRequest {
  std::string fontFile;      // a TrueType font
  int32_t cellHeight = 0;    // pixels, ascent plus descent
  int32_t averageWidth = 0;  // pixels; 0 keeps the font's proportions
  // Folder and base name of the three files (NAME.tga, NAME.def, NAME.msh);
  // the material and its mesh are named NAME too.
  std::string folder;
  std::string name;
};

// Writes the three files. False with the reason in error.
bool BuildFontKit(const FontKitRequest& request, std::string* error);
