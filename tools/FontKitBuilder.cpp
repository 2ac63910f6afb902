/*
 * Builds a bitmap font kit from a font file. Every entry is rendered into equal cells of one glyph
 * sheet, saved as a 32-bit TGA; its metrics go to a .def text file; and a sprite scene of one
 * texture, one material and one mesh, with a sprite per cell, is saved as .msh. Any failure stops
 * the build with a message in error, and the files that would have come later are not written.
 */
#include "tools/FontKitBuilder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/font/FontRasterizer.h"
#include "render/picture/Picture.h"
#include "render/picture/TgaPicture.h"
#include "render/text/GlyphSheetFont.h"
#include "scene/SceneData.h"
#include "scene/SceneMaterial.h"
#include "tools/DumpFile.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneFileWriter.h"
#include "tools/SpriteMapImport.h"
#include "tools/TgaTools.h"

namespace {

// Materials of kind 3 blend by the texture's alpha; their first stage
// modulates the texture by the vertex colour, so sprites tint their text.
constexpr int32_t kAlphaBlendKind = 3;
constexpr int32_t kModulate = 4;
// Entry values are kept in 8 bits.
constexpr int32_t kMaxMetric = 255;

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool BuildFontKit(const FontKitRequest& request, std::string* error) {
  platform::FontRasterizer font;
  if (!font.Open(request.fontFile, request.cellHeight, request.averageWidth, error)) return false;
  const int32_t lineHeight = font.CellHeight();
  const int32_t ascent = font.Ascent();

  constexpr int32_t kEntries = GlyphSheetFont::kEntries;
  std::vector<platform::RasterGlyph> glyphs(kEntries);
  for (int32_t n = 0; n < kEntries; ++n) {
    const uint32_t codePoint = platform::CodePointOfCp1252(static_cast<uint8_t>(GlyphSheetFont::kFirstCode + n));
    // A byte with no code point in the code page stays an absent glyph.
    if (codePoint != 0) glyphs[n] = font.Render(codePoint);
  }
  if (!glyphs[0].present) {
    *error = "the font has no space";
    return false;
  }
  int32_t cellWidth = 1;
  // Absent glyphs become blanks as wide as the space, so every entry takes room; the cell is as
  // wide as the widest advance, and at least 1.
  for (platform::RasterGlyph& g : glyphs) {
    if (!g.present) {
      g = platform::RasterGlyph();
      g.advance = glyphs[0].advance;
    }
    if (g.advance > cellWidth) cellWidth = g.advance;
  }
  if (cellWidth > kMaxMetric || lineHeight > kMaxMetric) {
    *error = "glyphs wider or lines higher than 255 pixels";
    return false;
  }
  // The row count rounds up: for example, 100 entries over 16 columns would take 7 rows.
  const int32_t rows = (kEntries + GlyphSheetFont::kColumns - 1) / GlyphSheetFont::kColumns;
  const int32_t sheetWidth = cellWidth * GlyphSheetFont::kColumns;
  const int32_t sheetHeight = rows * lineHeight;
  if (sheetWidth > GlyphSheetFont::kMaxSide || sheetHeight > GlyphSheetFont::kMaxSide) {
    *error = "the glyph sheet would pass 4096 pixels";
    return false;
  }

  // White glyphs whose alpha is their coverage, each clipped to its cell: the
  // pen at the cell's left edge, the baseline ascent rows down. Rows from the
  // top here, from the bottom in the file.
  std::vector<uint32_t> topDown(static_cast<size_t>(sheetWidth) * sheetHeight, 0x00FFFFFFu);
  std::vector<SpriteRect> cells(kEntries);
  for (int32_t n = 0; n < kEntries; ++n) {
    const platform::RasterGlyph& g = glyphs[n];
    const int32_t cellX = (n % GlyphSheetFont::kColumns) * cellWidth;
    const int32_t cellY = (n / GlyphSheetFont::kColumns) * lineHeight;
    for (int32_t y = 0; y < g.height; ++y) {
      // g.top counts up from the baseline, so with ascent 12 and top 9 the glyph's first row falls
      // on row 3 of the cell. Rows and columns that fall outside the cell are dropped.
      const int32_t row = ascent - g.top + y;
      if (row < 0 || row >= lineHeight) continue;
      for (int32_t x = 0; x < g.width; ++x) {
        const int32_t column = g.left + x;
        if (column < 0 || column >= cellWidth) continue;
        const uint32_t alpha = g.coverage[static_cast<size_t>(y) * g.width + x];
        // Coverage becomes the alpha over a white colour, so the material's modulation gives the
        // text the vertex colour.
        topDown[static_cast<size_t>(cellY + row) * sheetWidth + cellX + column] = alpha << 24 | 0x00FFFFFFu;
      }
    }
    // The area: the glyph's advance wide, one line high.
    cells[n].left = static_cast<float>(cellX) / static_cast<float>(sheetWidth);
    cells[n].top = static_cast<float>(cellY) / static_cast<float>(sheetHeight);
    // Areas are in texture coordinates from 0 to 1 and end at the glyph's advance rather than at
    // the cell width, so narrow glyphs take no extra space.
    cells[n].right = static_cast<float>(cellX + g.advance) / static_cast<float>(sheetWidth);
    cells[n].bottom = static_cast<float>(cellY + lineHeight) / static_cast<float>(sheetHeight);
  }

  const std::string base = Join(request.folder, request.name);
  TgaPicture tga;
  // The engine reads pictures in file order, bottom row first.
  std::vector<uint32_t> bottomUp(topDown.size());
  for (int32_t y = 0; y < sheetHeight; ++y)
    std::copy_n(topDown.begin() + static_cast<ptrdiff_t>(y) * sheetWidth, sheetWidth,
                bottomUp.begin() + static_cast<ptrdiff_t>(sheetHeight - 1 - y) * sheetWidth);
  if (!tga.SaveBottomUp((base + ".tga").c_str(), 0, bottomUp.data(), sheetWidth, sheetHeight, PICSAVE_32BIT)) {
    *error = "cannot write " + base + ".tga";
    return false;
  }

  std::string def;
  for (int32_t n = 0; n < kEntries; ++n) {
    char line[64];
    // One tab-separated line per entry: the character itself (a raw code page byte above 127), its
    // advance, the line height and the ascent.
    std::snprintf(line, sizeof line, "%c\t%d\t%d\t%d\n", static_cast<char>(GlyphSheetFont::kFirstCode + n),
                  glyphs[n].advance, lineHeight, ascent);
    def += line;
  }
  if (!DumpFile::Save((base + ".def").c_str(), def)) {
    *error = "cannot write " + base + ".def";
    return false;
  }

  SceneData scene(nullptr);
  scene.AddTexture(request.name.c_str(), 0);
  scene.AddMaterial(request.name.c_str());
  SceneBuilder(scene).AddMesh(request.name.c_str());
  // The texture, material and mesh just added are each index 0 of a fresh scene, and that index is
  // what FillSpriteScene is given.
  if (!FillSpriteScene(scene, 0, cells.data(), kEntries, request.name + ".tga", request.name, kAlphaBlendKind)) {
    *error = "no memory for the kit's records";
    return false;
  }
  MaterialStage* stage = scene.GetMaterial(0)->Stage(0);
  // Argument 1 is the texture and argument 3 the lit vertex colour, as in the content scene's
  // materials.
  stage->colorArg1 = 1;
  stage->colorArg2 = 3;
  stage->operation = kModulate;
  // Passing 0 writes the unpacked form.
  if (SceneFileWriter::Save(scene, (base + ".msh").c_str(), 0) != 0) {
    *error = "cannot write " + base + ".msh";
    return false;
  }
  return true;
}
