// What the launcher draws: its font's glyphs, the button faces and their
// centred captions, and the whole dialog.
#include <gtest/gtest.h>

#include <string>

#include "database/Database.h"
#include "launcher/BitmapFont.h"
#include "launcher/Cp1252Case.h"
#include "launcher/LanguageColumn.h"
#include "launcher/LauncherArt.h"
#include "launcher/LauncherCaptions.h"
#include "launcher/LauncherLayout.h"
#include "launcher/ZDAutorunDlg.h"
#include "tests/launcher/LauncherTestSupport.h"

namespace {

using namespace launchertest;

struct Box {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
  bool Empty() const { return right < 0; }
};

// The bounding box of the pixels of one colour.
Box Ink(const PixelCanvas& canvas, uint32_t colour, const PixelRect& area) {
  Box b;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      if (canvas.At(x, y) != colour) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x + 1);
      b.bottom = std::max(b.bottom, y + 1);
    }
  }
  return b;
}

bool SameRows(uint8_t a, uint8_t b) {
  uint8_t ra[BitmapFont::kLineRows], rb[BitmapFont::kLineRows];
  BitmapFont::GlyphRows(a, ra);
  BitmapFont::GlyphRows(b, rb);
  return std::equal(ra, ra + BitmapFont::kLineRows, rb);
}

TEST(BitmapFontTest, EveryCharacterOfTheSampleCaptionsHasItsGlyph) {
  Database db;
  ASSERT_TRUE(db.Load(SampleCaptions().c_str()));
  for (uint32_t language : {0x0407u, 0x040Au, 0x040Cu, 0x0410u, 0x0413u, 0x0419u, 0x0409u}) {
    LauncherCaptions c;
    ReadLauncherCaptions(&db, CaptionColumnForLanguage(language), &c);
    for (const char* caption : {c.play, c.install, c.reinstall, c.options, c.quit}) {
      SCOPED_TRACE(caption);
      EXPECT_NE(caption[0], '\0');
      for (const char* p = caption; *p != '\0'; ++p) EXPECT_TRUE(BitmapFont::HasGlyph(static_cast<uint8_t>(*p))) << *p;
    }
  }
}

TEST(BitmapFontTest, PrintableCharactersHaveGlyphsAndAccentsMarkTheirLetter) {
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(BitmapFont::HasGlyph(static_cast<uint8_t>(c))) << c;
  // Every letter that has a capital in Windows-1252 can be drawn in both cases.
  for (int c = 0xC0; c <= 0xFF; ++c) {
    if (c == 0xD7 || c == 0xF7) continue;
    EXPECT_TRUE(BitmapFont::HasGlyph(static_cast<uint8_t>(c))) << c;
    EXPECT_TRUE(BitmapFont::HasGlyph(UpperCaseCp1252(static_cast<uint8_t>(c)))) << c;
  }
  struct Case {
    uint8_t accented, plain;
    int32_t markRow;  // a row where the accent has ink
  } cases[] = {
      {0xC9, 'E', 0},  {0xC0, 'A', 0},  {0xD1, 'N', 1},  {0xDC, 'U', 0},  {0xC7, 'C', 9},
      {0xE9, 'e', 2},  {0xE7, 'c', 9},  {0xF1, 'n', 2},  {0x8A, 'S', 1},  {0xE0, 'a', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.accented));
    EXPECT_FALSE(SameRows(c.accented, c.plain));
    uint8_t rows[BitmapFont::kLineRows], plain[BitmapFont::kLineRows];
    BitmapFont::GlyphRows(c.accented, rows);
    BitmapFont::GlyphRows(c.plain, plain);
    EXPECT_NE(rows[c.markRow], 0);
    EXPECT_EQ(plain[c.markRow], 0);
  }
  // The private base of the accented i's is no character; unknown ones draw a box.
  EXPECT_FALSE(BitmapFont::HasGlyph(0x01));
  EXPECT_FALSE(BitmapFont::HasGlyph(0x81));
  EXPECT_TRUE(SameRows(0x81, 0x01));
  EXPECT_FALSE(SameRows(0x81, ' '));
  EXPECT_TRUE(SameRows(0xEF, 0xEF));
}

TEST(BitmapFontTest, TextIsMeasuredAndDrawnAtItsScale) {
  EXPECT_EQ(BitmapFont::TextWidth("", 2, true), 0);
  EXPECT_EQ(BitmapFont::TextWidth(nullptr, 2, true), 0);
  EXPECT_EQ(BitmapFont::TextWidth("I", 1, false), 5);
  EXPECT_EQ(BitmapFont::TextWidth("JOUER", 2, false), (4 * 6 + 5) * 2);
  EXPECT_EQ(BitmapFont::TextWidth("JOUER", 2, true), (4 * 6 + 5) * 2 + 1);
  PixelCanvas canvas(40, 30);
  canvas.Fill(0xFF000000u);
  BitmapFont::DrawText(canvas, 3, 4, "L", 0xFFFFFFFFu, 2, false);
  // "L": its left stroke from the capitals' top (row 2 of the line) down to
  // the baseline, and its foot five columns wide.
  const Box l = Ink(canvas, 0xFFFFFFFFu, {0, 0, 40, 30});
  EXPECT_EQ(l.left, 3);
  EXPECT_EQ(l.top, 4 + 2 * 2);
  EXPECT_EQ(l.right, 3 + 10);
  EXPECT_EQ(l.bottom, 4 + 9 * 2);
}

TEST(LauncherArtTest, FacesDifferAndTheCaptionIsWhiteCentredAndInside) {
  const PixelRect rect = ButtonRect(kControlPlay);
  std::vector<uint32_t> corners;
  for (int32_t id : {kBitmapNormal, kBitmapHover, kBitmapDisabled, kBitmapQuitNormal, kBitmapQuitHover}) {
    SCOPED_TRACE(id);
    PixelCanvas canvas(450, 323);
    canvas.Fill(0xFF000000u);
    PaintButton(canvas, rect, id, "QUITTER");
    corners.push_back(canvas.At(rect.left + 3, rect.top + 3));
    const Box ink = Ink(canvas, kCaptionColour, {0, 0, 450, 323});
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_EQ(ink.right - ink.left, BitmapFont::TextWidth("QUITTER", kCaptionScale, true));
    // Centred: the margins differ by a pixel at most.
    EXPECT_LE(std::abs((ink.left - rect.left) - (rect.right - ink.right)), 1);
    EXPECT_LE(std::abs((ink.top - rect.top) - (rect.bottom - ink.bottom)), 2 * kCaptionScale + 1);
    EXPECT_EQ(canvas.At(rect.left - 1, rect.top), 0xFF000000u);  // nothing outside the button
  }
  for (size_t i = 0; i < corners.size(); ++i) {
    for (size_t j = i + 1; j < corners.size(); ++j) EXPECT_NE(corners[i], corners[j]) << i << " " << j;
  }
}

TEST(LauncherArtTest, ACaptionWiderThanItsButtonIsClipped) {
  const PixelRect rect = ButtonRect(kControlQuit);
  PixelCanvas canvas(450, 323);
  canvas.Fill(0xFF000000u);
  const std::string wide(63, 'W');
  PaintButton(canvas, rect, kBitmapNormal, wide.c_str());
  const Box ink = Ink(canvas, kCaptionColour, {0, 0, 450, 323});
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, rect.left);
  EXPECT_LE(ink.right, rect.right);
}

TEST(LauncherArtTest, TheDialogShowsItsStateAndItsReports) {
  Scratch scratch;
  InFolder folder(scratch.path);
  LauncherSettings settings;
  settings.registryRoot = scratch / "registry";
  settings.captionDatabase = SampleCaptions();
  settings.languageId = 0x0409;
  RecordingStarter starter;
  ZDAutorunDlg dlg(settings, starter);
  dlg.OnInitDialog();
  PixelCanvas canvas(450, 323), disabledFace(450, 323), normalFace(450, 323);
  dlg.OnPaint(canvas);
  const PixelRect play = ButtonRect(kControlPlay);
  PaintButtonFace(disabledFace, play, kBitmapDisabled);
  PaintButtonFace(normalFace, play, kBitmapNormal);
  EXPECT_EQ(canvas.At(play.left + 2, play.top + 2), disabledFace.At(play.left + 2, play.top + 2));
  EXPECT_FALSE(Ink(canvas, kCaptionColour, play).Empty());  // "PLAY", white even when disabled
  const PixelRect status = ZDAutorunDlg::StatusRect();
  EXPECT_TRUE(Ink(canvas, 0xFFFFFFFFu, status).Empty());

  WriteGameDir(settings.registryRoot, "/nowhere");
  starter.error = ENOENT;
  dlg.OnPlay();
  ASSERT_TRUE(dlg.DrawChanged(canvas));
  EXPECT_EQ(canvas.At(play.left + 2, play.top + 2), normalFace.At(play.left + 2, play.top + 2));
  EXPECT_FALSE(Ink(canvas, 0xFFFFFFFFu, status).Empty());
}

}  // namespace
