// The fonts the sample data ships (data/fonts, data/launcher/fonts): each kit
// loads through the menu engine as one material of 224 areas, reads its
// character map, and a Sprite2D text in it measures what the glyph sheet's
// advances add up to; the same sheet read as a GlyphSheetFont agrees.
#include <unistd.h>

#include <string>

#include "DisplayTestSupport.h"
#include "core/Directory.h"
#include "display/MaterialKit.h"
#include "display/Sprite2D.h"
#include "render/text/GlyphSheetFont.h"
#include "tests/core/TestPaths.h"

namespace {

struct ShippedFont {
  const char* folder;  // under data/
  const char* name;
  int32_t lineHeight;
};

constexpr ShippedFont kFonts[] = {
    {"fonts", "Arial14x10", 14},        {"fonts", "Arial12", 12},
    {"fonts", "Arial16", 16},           {"fonts", "Arial20", 20},
    {"fonts", "Arial16Bold", 16},       {"fonts", "Arial24Bold", 24},
    {"fonts", "MSSansSerif13", 13},     {"launcher/fonts", "Trebuchet18Bold", 18},
    {"launcher/fonts", "Trebuchet32Bold", 32}, {"launcher/fonts", "MSSansSerif13", 13},
};

// Runs the test with the start directory at data/, as the game runs in a
// copy of it; puts the old one back afterwards.
struct ShippedFontsTest : EngineFixture {
  std::string oldDirectory;
  void SetUp() override {
    EngineFixture::SetUp();
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDirectory = buffer;
    ASSERT_EQ(chdir((zdtest::SourceDir() + "/data").c_str()), 0);
    SaveStartDirectory();
  }
  void TearDown() override {
    if (chdir(oldDirectory.c_str()) == 0) SaveStartDirectory();
  }
};

}  // namespace

TEST_F(ShippedFontsTest, EveryKitLoadsAndMeasuresItsText) {
  // Accents, the euro sign and the last code of the page.
  const char* text = "Zandrel \xC9quipe \x80 12,50 \xFF";
  for (const ShippedFont& f : kFonts) {
    const std::string base = std::string(f.folder) + "/" + f.name;
    GlyphSheetFont sheet;
    ASSERT_TRUE(sheet.Load(base.c_str())) << base;
    EXPECT_EQ(sheet.LineHeight(), f.lineHeight) << base;
    EXPECT_EQ(sheet.SheetWidth() % GlyphSheetFont::kColumns, 0) << base;

    MaterialKit* kit = engine.NewMaterialKit((base + ".msh").c_str());
    ASSERT_NE(kit, nullptr) << base;
    ASSERT_EQ(kit->MaterialCount(), 1) << base;
    Material* material = kit->FindMaterial(f.name);
    ASSERT_NE(material, nullptr) << base;
    EXPECT_EQ(material->AreaCount(), GlyphSheetFont::kEntries) << base;
    material->SetMapSize(static_cast<float>(sheet.SheetWidth()), static_cast<float>(sheet.SheetHeight()));
    ASSERT_TRUE(material->ReadMapIndex((base + ".def").c_str())) << base;

    // Every character's area is its cell: the advance wide, a line high.
    for (int code = GlyphSheetFont::kFirstCode; code < 256; ++code) {
      const Area* area = material->GetArea(static_cast<uint32_t>(code));
      ASSERT_NE(area, nullptr);
      EXPECT_NEAR(area->width, sheet.Advance(static_cast<uint8_t>(code)), 0.01) << base << " code " << code;
      EXPECT_NEAR(area->height, f.lineHeight, 0.01) << base << " code " << code;
    }
    // Line breaks and other codes below the space show the space.
    EXPECT_EQ(material->GetArea(13), material->GetArea(' '));

    Sprite2D* sprite = engine.NewSprite2D();
    ASSERT_NE(sprite, nullptr);
    sprite->SetMaterial(material);
    sprite->SetText(text);
    engine.Update();
    EXPECT_NEAR(sprite->LineWidth(0), sheet.TextWidth(text), 0.05) << base;
    EXPECT_NEAR(sprite->PrecalcTextHeight(text), f.lineHeight, 0.01) << base;
    EXPECT_GT(sheet.TextWidth(text), 10 * f.lineHeight / 2) << base;
    engine.DeleteSprite(sprite);
    engine.DeleteKit(kit);
  }
}
