#include "platform/font/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "platform/FileContents.h"

namespace platform {

// A font file above this is no font the game uses; it is refused unread.
constexpr size_t kMaxFontFileBytes = size_t{64} << 20;

struct FontRasterizer::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string bytes;  // the font file, which the face reads from while it lives
  ~Library() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

FontRasterizer::FontRasterizer() = default;
FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::Open(const std::string& fontFile, int32_t cellHeight, int32_t averageWidth,
                          std::string* error) {
  library_.reset();
  auto lib = std::make_unique<Library>();
  if (cellHeight < 1 || cellHeight > 512 || averageWidth < 0 || averageWidth > 512) {
    *error = "cell height or average width out of range";
    return false;
  }
  if (FT_Init_FreeType(&lib->library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  // The file is read through the one file layer (a pipe, a device or a
  // folder is refused without waiting, the size weighed first) and
  // FreeType reads the face from memory.
  std::string why;
  if (!ReadFileContents(fontFile.c_str(), kMaxFontFileBytes, &lib->bytes, &why)) {
    *error = "cannot read the font file " + fontFile + ": " + why;
    return false;
  }
  if (FT_New_Memory_Face(lib->library, reinterpret_cast<const FT_Byte*>(lib->bytes.data()),
                         static_cast<FT_Long>(lib->bytes.size()), 0, &lib->face) != 0) {
    *error = "cannot read the font file " + fontFile;
    return false;
  }
  FT_Face face = lib->face;
  if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    *error = fontFile + " is not a scalable font with a Unicode map";
    return false;
  }
  // The cell is the Windows ascent plus descent; without those metrics, the
  // face's own ascender and descender.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double ascentUnits = face->ascender;
  double descentUnits = -face->descender;
  double averageUnits = 0.0;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascentUnits = os2->usWinAscent;
    descentUnits = os2->usWinDescent;
    averageUnits = os2->xAvgCharWidth;
  }
  if (ascentUnits + descentUnits <= 0.0) {
    *error = fontFile + " has no vertical metrics";
    return false;
  }
  const double em = cellHeight * face->units_per_EM / (ascentUnits + descentUnits);
  double emWidth = em;
  if (averageWidth > 0 && averageUnits > 0.0) emWidth = averageWidth * face->units_per_EM / averageUnits;
  // 26.6 fixed point at 72 dots per inch: points are pixels.
  const FT_F26Dot6 width = static_cast<FT_F26Dot6>(std::lround(emWidth * 64.0));
  const FT_F26Dot6 height = static_cast<FT_F26Dot6>(std::lround(em * 64.0));
  if (FT_Set_Char_Size(face, width, height, 72, 72) != 0) {
    *error = "the font cannot be set to that size";
    return false;
  }
  cellHeight_ = cellHeight;
  ascent_ = static_cast<int32_t>(std::lround(ascentUnits * em / face->units_per_EM));
  if (ascent_ > cellHeight_) ascent_ = cellHeight_;
  library_ = std::move(lib);
  return true;
}

RasterGlyph FontRasterizer::Render(uint32_t codePoint) const {
  RasterGlyph glyph;
  if (!library_) return glyph;
  const FT_Face face = library_->face;
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0) return glyph;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return glyph;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  glyph.present = true;
  glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.height = static_cast<int32_t>(bitmap.rows);
  glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
  for (int32_t y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int32_t x = 0; x < glyph.width; ++x) glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = row[x];
  }
  return glyph;
}

}  // namespace platform
