// The text command on both OpenGL-device renderers, read back from real
// renders: glyphs of the shipped "Arial" 14 x 10 font land where the font's
// layout puts them, in the record's colour, inside the 256-pixel box (the
// game build) or on their lines unboxed (the DirectX 7 build's debug text);
// the renderer's states are as before afterwards; and the layout's word
// breaks.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "core/Directory.h"
#include "render/GraphicCommand.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"
#include "render/VertexFormat.h"
#include "render/gl/DirectXGraphic.h"
#include "render/glstate/GlTextFont.h"
#include "render/text/GlyphSheetFont.h"
#include "tests/core/TestPaths.h"

namespace {

// The programs run in a copy of data/: the start directory is data/ here.
struct DataDirectory {
  std::string old;
  DataDirectory() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) old = buffer;
    if (chdir((zdtest::SourceDir() + "/data").c_str()) == 0) SaveStartDirectory();
  }
  ~DataDirectory() {
    if (!old.empty() && chdir(old.c_str()) == 0) SaveStartDirectory();
  }
};

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;

// What a text drawn in colour over black must give, pixel for pixel: the
// sheet's coverage of each glyph's cell at its place, clipped to the box.
std::vector<uint32_t> ExpectedPicture(const GlyphSheetFont& font, const char* text, int32_t left, int32_t top,
                                      int32_t boxWidth, int32_t boxHeight, uint32_t colour) {
  std::vector<uint32_t> picture(size_t(kWidth) * kHeight, 0);
  std::vector<GlyphSheetFont::Placed> placed;
  font.LayOut(text, boxWidth > 0 ? boxWidth : 1 << 30, &placed);
  for (const GlyphSheetFont::Placed& g : placed) {
    int32_t cx = 0, cy = 0;
    font.Cell(g.code, &cx, &cy);
    for (int32_t y = 0; y < font.LineHeight(); ++y)
      for (int32_t x = 0; x < font.Advance(g.code); ++x) {
        const int32_t sx = left + g.x + x, sy = top + g.y + y;
        if (boxWidth > 0 && (sx >= left + boxWidth || sy >= top + boxHeight)) continue;
        if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
        const uint32_t a = font.Coverage(cx + x, cy + y);
        uint32_t p = 0;
        for (int shift = 0; shift < 24; shift += 8) p |= (((colour >> shift) & 0xFF) * a / 255) << shift;
        picture[size_t(sy) * kWidth + sx] = p;
      }
  }
  return picture;
}

// Pixels that differ by more than a rounding step.
int32_t Differences(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, std::string* first) {
  int32_t count = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (gltest::ColourNear(actual[i], expected[i], 2)) continue;
    if (count++ == 0) {
      char text[128];
      std::snprintf(text, sizeof text, "pixel (%zu, %zu): 0x%06X, expected 0x%06X", i % kWidth, i / kWidth,
                    actual[i] & 0xFFFFFF, expected[i] & 0xFFFFFF);
      *first = text;
    }
  }
  return count;
}

template <typename Renderer>
std::vector<uint32_t> DrawText(Renderer& r, const TextDesc& text) {
  ClearValues black;
  black.colour = 0xFF000000u;
  r.Command(GC_SetClearValues, &black);
  r.Command(GC_BeginFrame);
  r.Command(GC_Clear);
  TextDesc record = text;
  r.Command(GC_DrawText, &record);
  r.Command(GC_EndFrame);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  r.ReadBackBuffer(0, 0, kWidth, kHeight, pixels.data());
  return pixels;
}

const char* const kParagraph =
    "Zandrel: la course de trot attel\xE9 \xE0 Vincennes, 2 850 m\xE8tres. Les partants sont "
    "au d\xE9part, \xAB Cr\xE8me Br\xFBl\xE9\x65 \xBB en t\xEAte \x80 12,50.\r\nSecond paragraph after a line break.";

}  // namespace

TEST(GlText, TextLandsInItsBoxInItsColourWithWordBreaks) {
  SKIP_WITHOUT_GL();
  DataDirectory data;
  gltest::Window window(kWidth, kHeight);
  DirectXGraphic renderer(64, 64);
  renderer.SetCursorSize(0);
  ASSERT_EQ(renderer.Init(0, 0, window.handle, 32, 0, 16, 0, 1, kWidth, kHeight, 0), 1);
  GlyphSheetFont font;
  ASSERT_TRUE(font.Load(GlTextFont::kFontName));
  std::vector<GlyphSheetFont::Placed> placed;
  ASSERT_GT(font.LayOut(kParagraph, GlTextFont::kBoxSize, &placed), 4) << "the paragraph wraps";

  // Position truncated to whole pixels; the box cuts the last lines and
  // the right edge is never passed.
  const uint32_t yellow = 0xFFFFD000u;
  const std::vector<uint32_t> pixels = DrawText(renderer, {20.9f, 10.7f, yellow, kParagraph});
  std::string first;
  EXPECT_EQ(Differences(pixels, ExpectedPicture(font, kParagraph, 20, 10, 256, 256, yellow), &first), 0) << first;
  int32_t lit = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if ((pixels[size_t(y) * kWidth + x] & 0xFFFFFF) == 0) continue;
      ++lit;
      EXPECT_TRUE(x >= 20 && x < 276 && y >= 10 && y < 266) << x << ", " << y;
    }
  EXPECT_GT(lit, 1000);

  // Near the right edge of the screen the box runs off it; a null text and
  // an empty one draw nothing.
  const std::vector<uint32_t> edge = DrawText(renderer, {300.0f, 280.0f, 0xFF40FF40u, "Zandrel Zandrel"});
  EXPECT_EQ(Differences(edge, ExpectedPicture(font, "Zandrel Zandrel", 300, 280, 256, 256, 0xFF40FF40u), &first), 0)
      << first;
  for (const char* nothing : {static_cast<const char*>(nullptr), ""}) {
    const std::vector<uint32_t> none = DrawText(renderer, {5.0f, 5.0f, yellow, nothing});
    EXPECT_EQ(Differences(none, std::vector<uint32_t>(none.size(), 0), &first), 0) << first;
  }
}

TEST(GlText, StatesAreAsBeforeAfterTheText) {
  SKIP_WITHOUT_GL();
  DataDirectory data;
  gltest::Rig rig(kWidth, kHeight);
  DirectXGraphic& r = *rig;
  ASSERT_TRUE(r.HasDevice());
  // A material that adds its texture-less quad onto what is there.
  MaterialDesc additive;
  additive.blendMode = BLEND_ADD;
  additive.stages[0].colourFlags = STAGEOP_SELECT | STAGEARG_DIFFUSE;
  additive.stages[0].alphaFlags = STAGEOP_SELECT | STAGEARG_DIFFUSE;
  additive.stageCount = 1;
  VertexShaderDesc screen;
  screen.vertexFormat = kVertexFormatScreen;
  r.Command(GC_CreateVertexShader, &screen);
  MeshBuffer quad;
  quad.vertexShader = &screen;
  ASSERT_TRUE(quad.AllocateVertices(4, sizeof(ScreenVertex)));
  const ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF202020u, 0, 0},
                             {kWidth - 0.5f, -0.5f, 0.5f, 1, 0xFF202020u, 1, 0},
                             {-0.5f, kHeight - 0.5f, 0.5f, 1, 0xFF202020u, 0, 1},
                             {kWidth - 0.5f, kHeight - 0.5f, 0.5f, 1, 0xFF202020u, 1, 1}};
  std::memcpy(quad.vertices, v, sizeof v);
  ASSERT_TRUE(quad.AllocateIndices(2));
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(quad.indices, indices, sizeof indices);

  ClearValues grey;
  grey.colour = 0xFF404040u;
  r.Command(GC_SetClearValues, &grey);
  r.Command(GC_BeginFrame);
  r.Command(GC_Clear);
  r.Command(GC_SetMaterial, &additive);
  TextDesc text{10.0f, 10.0f, 0xFFFFFFFFu, "WWWW"};
  r.Command(GC_DrawText, &text);
  // The cached material is still the device's: the quad adds 0x20.
  r.Command(GC_DrawIndexedListNow, &quad);
  r.Command(GC_EndFrame);
  EXPECT_TRUE(gltest::ColourNear(rig.Pixel(200, 200), 0xFF606060u));
  // The strokes of the Ws, white plus the quad's grey, saturated.
  int32_t white = 0;
  for (int32_t y = 10; y < 24; ++y)
    for (int32_t x = 10; x < 60; ++x) white += gltest::ColourNear(rig.Pixel(x, y), 0xFFFFFFFFu, 2) ? 1 : 0;
  EXPECT_GT(white, 20);
}

TEST(GlText, DirectX7DebugTextIsUnboxed) {
  SKIP_WITHOUT_GL();
  DataDirectory data;
  gltest::Window window(kWidth, kHeight);
  DirectXGraphic renderer(16, 0, DeviceProfile::DirectX7());
  renderer.SetCursorSize(0);
  ASSERT_EQ(renderer.Init(0, 0, window.handle, 16, 0, 16, 0, 1, kWidth, kHeight, 0), 1);
  GlyphSheetFont font;
  ASSERT_TRUE(font.Load(GlTextFont::kFontName));
  const char* text = "Debug: 25 fps, 1234 faces, the whole line past the 256th pixel\nnext line";
  ASSERT_GT(font.TextWidth("Debug: 25 fps, 1234 faces, the whole line past the 256th pixel"), 256);
  const std::vector<uint32_t> pixels = DrawText(renderer, {4.6f, 3.2f, 0xFFFFFFFFu, text});
  // A 16-bit back buffer: channels round to 5 and 6 bits.
  const std::vector<uint32_t> expected = ExpectedPicture(font, text, 4, 3, 0, 0, 0xFFFFFFFFu);
  int32_t far = 0, wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (!gltest::ColourNear(pixels[i], expected[i], 9)) ++wrong;
    if ((pixels[i] & 0xFFFFFF) != 0 && int32_t(i % kWidth) >= 4 + 256) ++far;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(far, 50) << "no word break at 256 pixels";
}

TEST(GlyphSheetFontLayout, LinesBreakAtSpacesAndLineBreaks) {
  DataDirectory data;
  GlyphSheetFont font;
  ASSERT_TRUE(font.Load(GlTextFont::kFontName));
  const int32_t space = font.Advance(' ');
  const int32_t word = font.TextWidth("abcd");
  std::vector<GlyphSheetFont::Placed> p;
  // Two words fit in 2 words + a space, not in one pixel less.
  EXPECT_EQ(font.LayOut("abcd abcd", 2 * word + space, &p), 1);
  EXPECT_EQ(p.size(), 9u);
  EXPECT_EQ(font.LayOut("abcd abcd", 2 * word + space - 1, &p), 2);
  ASSERT_EQ(p.size(), 8u) << "the space at the break is dropped";
  EXPECT_EQ(p[4].x, 0);
  EXPECT_EQ(p[4].y, font.LineHeight());
  // CR LF is one break, CR and LF alone are one each; breaks place nothing.
  EXPECT_EQ(font.LayOut("a\r\nb\rc\nd", 1000, &p), 4);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[3].y, 3 * font.LineHeight());
  // A word wider than the box stands alone, whole.
  EXPECT_EQ(font.LayOut("a abcdabcdabcd b", word, &p), 3);
  EXPECT_EQ(p[2].y, font.LineHeight());
  EXPECT_EQ(p.back().y, 2 * font.LineHeight());
  EXPECT_EQ(font.LayOut("", 100, &p), 0);
  EXPECT_TRUE(p.empty());
  // The sheet's rows are the right way up: an underscore inks the bottom of
  // its cell, an apostrophe the top.
  auto inkRows = [&](uint8_t code, int32_t* first, int32_t* last) {
    int32_t cx = 0, cy = 0;
    font.Cell(code, &cx, &cy);
    *first = font.LineHeight();
    *last = -1;
    for (int32_t y = 0; y < font.LineHeight(); ++y)
      for (int32_t x = 0; x < font.Advance(code); ++x)
        if (font.Coverage(cx + x, cy + y) > 128) {
          *first = std::min(*first, y);
          *last = std::max(*last, y);
        }
  };
  int32_t first = 0, last = 0;
  inkRows('_', &first, &last);
  EXPECT_GE(first, font.Ascent());
  inkRows('\'', &first, &last);
  EXPECT_LT(last, font.Ascent() / 2 + 1);
  inkRows('L', &first, &last);
  EXPECT_EQ(last, font.Ascent() - 1) << "the foot of the L stands on the baseline";
  // A font that is not there leaves the font unloaded.
  GlyphSheetFont missing;
  EXPECT_FALSE(missing.Load("fonts/NoSuchFont"));
  EXPECT_FALSE(missing.Loaded());
}
