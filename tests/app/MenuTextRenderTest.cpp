// A Sprite2D text in a shipped font, drawn by the menu engine's kit on the
// OpenGL renderer and read back: the glyphs land the width of their areas
// apart, upright, in the sprite's colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Directory.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/Sprite2D.h"
#include "render/MaterialDesc.h"
#include "platform/gl/GlPlatform.h"
#include "render/gl/DirectXGraphic.h"
#include "render/text/GlyphSheetFont.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 40;

// Columns of row y whose red channel is at least half lit.
std::vector<int32_t> LitColumns(const std::vector<uint32_t>& pixels, int32_t y) {
  std::vector<int32_t> out;
  for (int32_t x = 0; x < kWidth; ++x)
    if ((pixels[size_t(y) * kWidth + x] >> 16 & 0xFF) >= 0x80) out.push_back(x);
  return out;
}

}  // namespace

TEST(MenuTextRender, ASpriteTextInAShippedFontReadsBackItsGlyphWidths) {
  if (apptest::SourceDir().empty()) GTEST_SKIP() << "ZD_SOURCE_DIR is not set";
  std::string error;
  if (!gl::StartVideo(&error)) GTEST_SKIP() << "no video: " << error;
  void* window = gl::CreateHiddenWindow(kWidth, kHeight, true, &error);
  ASSERT_NE(window, nullptr) << error;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir((apptest::SourceDir() + "/data").c_str()), 0);
  SaveStartDirectory();
  {
    DirectXGraphic renderer(64, 64);
    renderer.SetCursorSize(0);
    if (renderer.Init(0, 0, window, 32, 0, 16, 0, 1, kWidth, kHeight, 0) != 1) GTEST_SKIP() << "no OpenGL device";
    // The driver's own allocations stay reachable when it is unloaded.
    platform::KeepLoadedLibraries();
    MenuEngine engine;
    ViewportDesc viewport;
    viewport.width = kWidth;
    viewport.height = kHeight;
    ASSERT_TRUE(engine.Init(&renderer, viewport, 8, 64, 32, 10.0f, 3000.0f, 1));
    MaterialKit* kit = engine.NewMaterialKit("fonts\\Arial16.msh");
    ASSERT_NE(kit, nullptr);
    kit->Acquire(&renderer);
    Material* font = kit->FindMaterial("Arial16");
    ASSERT_NE(font, nullptr);
    GlyphSheetFont sheet;
    ASSERT_TRUE(sheet.Load("fonts/Arial16"));
    font->SetMapSize(float(sheet.SheetWidth()), float(sheet.SheetHeight()));
    ASSERT_TRUE(font->ReadMapIndex("fonts/Arial16.def"));

    // Vertical bars round each glyph: the bars' stems stand the bar's
    // advance plus the glyph's apart.
    const std::string glyphs = "Wim\xC9";
    std::string text = "|";
    for (char c : glyphs) text += std::string(1, c) + "|";
    Sprite2D* sprite = engine.NewSprite2D();
    ASSERT_NE(sprite, nullptr);
    sprite->SetMaterial(font);
    // Tinted text: the glyphs' white modulated by the vertex colour, as a
    // script sets it.
    const uint32_t modulate = STAGEOP_MODULATE | STAGEARG_TEXTURE | STAGEARG_DIFFUSE;
    sprite->SetShadingMode(modulate, modulate, 0);
    sprite->SetText(text.c_str());
    engine.Update();
    sprite->SetColor(0xFFFF2020u);

    ClearValues black;
    black.colour = 0xFF000000u;
    renderer.Command(GC_SetClearValues, &black);
    renderer.Command(GC_BeginFrame);
    renderer.Command(GC_Clear);
    renderer.Execute(sprite->DisplayList());
    renderer.Command(GC_EndFrame);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    ASSERT_TRUE(renderer.ReadBackBuffer(0, 0, kWidth, kHeight, pixels.data()));

    // A row below the capitals' tops and above the baseline crosses every
    // bar; the bars are the only ink of the last row the bars reach below
    // the baseline.
    const int32_t belowBaseline = sheet.Ascent() + 1;
    std::vector<int32_t> bars = LitColumns(pixels, belowBaseline);
    // One column a bar (their stems are one pixel wide at this size).
    ASSERT_EQ(bars.size(), glyphs.size() + 1) << "bars seen below the baseline";
    for (size_t i = 0; i < glyphs.size(); ++i)
      EXPECT_EQ(bars[i + 1] - bars[i], sheet.Advance('|') + sheet.Advance(uint8_t(glyphs[i]))) << glyphs[i];
    // The colour is the sprite's.
    const uint32_t p = pixels[size_t(belowBaseline) * kWidth + bars[0]];

    EXPECT_GE(p >> 16 & 0xFF, 0xC0u);
    EXPECT_LE(p >> 8 & 0xFF, 0x40u);
    // Upright: the W (between the first two bars) has no ink below the
    // baseline, and its strokes meet at the bottom (narrower ink there).
    int32_t topInk = 0, bottomInk = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = bars[0] + 1; x < bars[1]; ++x) {
        if ((pixels[size_t(y) * kWidth + x] >> 16 & 0xFF) < 0x80) continue;
        EXPECT_LT(y, sheet.Ascent()) << x;
        if (y < sheet.Ascent() / 2) ++topInk;
        else ++bottomInk;
      }
    EXPECT_GT(topInk, 0);
    EXPECT_GT(bottomInk, 0);

    engine.DeleteSprite(sprite);
    kit->Release(&renderer);
    engine.DeleteKit(kit);
  }
  if (chdir(old) == 0) SaveStartDirectory();
  gl::DestroyWindow(window);
}
