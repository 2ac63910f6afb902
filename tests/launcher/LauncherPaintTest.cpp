// What the launcher draws: its font's glyphs, the button faces and their
// centred captions, and the whole dialog.
#include <gtest/gtest.h>

#include <string>

#include "database/Database.h"
#include "launcher/CanvasFont.h"
#include "launcher/LauncherFonts.h"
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
  // The start values make the first matching pixel set all four edges. right stays -1 until a
  // pixel is found, which is what Empty tests.
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
  bool Empty() const { return right < 0; }
};

// The bounding box of the pixels of one colour.
Box Ink(const PixelCanvas& canvas, uint32_t colour, const PixelRect& area) {
  // Scans the area row by row. Right and bottom are set one past the pixel, e.g. a single hit at
  // (5,7) gives {5,7,6,8}.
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

// The launcher's fonts from the sample data, read once for every test.
const LauncherFonts& Fonts() {
  // A static local, so the fonts are loaded on the first call only. Each later call checks the
  // same stored result and returns the loaded fonts.
  static const bool loaded = LoadLauncherFonts(SampleFonts());
  EXPECT_TRUE(loaded);
  return GetLauncherFonts();
}

// Ink of one glyph: pixels where its coverage shows.
bool HasInk(const CanvasFont& font, uint8_t code) {
  int32_t x = 0, y = 0;
  // Finds the glyph's cell in the atlas, then scans a line height by the glyph's advance for any
  // non-zero coverage.
  font.Glyphs().Cell(code, &x, &y);
  for (int32_t row = 0; row < font.LineHeight(); ++row)
    for (int32_t column = 0; column < font.Glyphs().Advance(code); ++column)
      if (font.Glyphs().Coverage(x + column, y + row) > 0) return true;
  return false;
}

TEST(LauncherFontsTest, EveryCharacterOfTheSampleCaptionsHasItsGlyph) {
  const LauncherFonts& fonts = Fonts();
  Database db;
  ASSERT_TRUE(db.Load(SampleCaptions().c_str()));
  // Every language's column must give five non-empty captions.
  for (uint32_t language : {0x0407u, 0x040Au, 0x040Cu, 0x0410u, 0x0413u, 0x0419u, 0x0409u}) {
    LauncherCaptions c;
    ReadLauncherCaptions(&db, CaptionColumnForLanguage(language), &c);
    for (const char* caption : {c.play, c.install, c.reinstall, c.options, c.quit}) {
      SCOPED_TRACE(caption);
      EXPECT_NE(caption[0], '\0');
      for (const char* p = caption; *p != '\0'; ++p) {
        // Each character is checked in its upper-cased CP1252 form. Spaces are skipped because
        // they carry no ink.
        const uint8_t code = UpperCaseCp1252(static_cast<uint8_t>(*p));
        if (code != ' ') {
          EXPECT_TRUE(HasInk(fonts.caption, code)) << int(code);
        }
      }
    }
  }
  // Accented capitals differ from their plain letter.
  for (auto [accented, plain] : {std::pair<uint8_t, uint8_t>{0xC9, 'E'}, {0xD1, 'N'}, {0xDC, 'U'}, {0x8A, 'S'}}) {
    // Each character is drawn alone on a 40x40 canvas, and all 1600 pixels of the two canvases are
    // compared.
    PixelCanvas a(40, 40), b(40, 40);
    fonts.caption.DrawText(a, 0, 0, std::string(1, char(accented)).c_str(), 0xFFFFFFFFu);
    fonts.caption.DrawText(b, 0, 0, std::string(1, char(plain)).c_str(), 0xFFFFFFFFu);
    EXPECT_FALSE(std::equal(a.Pixels(), a.Pixels() + 1600, b.Pixels())) << int(accented);
  }
}

TEST(LauncherFontsTest, TextIsMeasuredAndDrawnInItsBox) {
  const CanvasFont& font = Fonts().caption;
  EXPECT_EQ(font.TextWidth(""), 0);
  EXPECT_EQ(font.TextWidth(nullptr), 0);
  // Widths add up, so splitting a text changes nothing.
  EXPECT_EQ(font.TextWidth("JOUER"), font.TextWidth("JOU") + font.TextWidth("ER"));
  EXPECT_EQ(font.LineHeight(), 18);
  PixelCanvas canvas(60, 40);
  canvas.Fill(0xFF000000u);
  font.DrawText(canvas, 3, 4, "L", 0xFFFFFFFFu);
  // "L": a full-ink stroke inside its advance and line, the foot at the
  // baseline.
  const Box l = Ink(canvas, 0xFFFFFFFFu, {0, 0, 60, 40});
  ASSERT_FALSE(l.Empty());
  EXPECT_GE(l.left, 3);
  EXPECT_LE(l.right, 3 + font.TextWidth("L"));
  EXPECT_GE(l.top, 4);
  // The glyph's foot sits on the baseline at y plus the ascent, within a pixel.
  EXPECT_NEAR(l.bottom, 4 + font.Glyphs().Ascent(), 1);
  // Clipped to the rectangle given.
  PixelCanvas clipped(60, 40);
  clipped.Fill(0xFF000000u);
  const PixelRect clip{0, 0, 6, 40};
  // With a clip rectangle 6 wide, no ink may pass x 6, though three letters would reach further.
  font.DrawText(clipped, 3, 4, "LLL", 0xFFFFFFFFu, &clip);
  EXPECT_LE(Ink(clipped, 0xFFFFFFFFu, {0, 0, 60, 40}).right, 6);
  // A font that was never read draws nothing and keeps a line height.
  CanvasFont none;
  EXPECT_FALSE(none.Load("/nowhere/font", 0));
  // An unread font still reports a usable line height but draws no pixels.
  EXPECT_EQ(none.LineHeight(), CanvasFont::kFallbackLineHeight);
  none.DrawText(canvas, 0, 0, "abc", 0xFF00FF00u);
  EXPECT_TRUE(Ink(canvas, 0xFF00FF00u, {0, 0, 60, 40}).Empty());
}

// A text too long for its width is shortened to whole letters and "...",
// never cut mid-letter; one that fits is left whole.
TEST(CanvasFontTest, ALongTextIsShortenedWithDotsToFitItsWidth) {
  const CanvasFont& font = Fonts().caption;
  const char* name = "Mesa/X.org llvmpipe (LLVM 15.0.6, 256 bits)";
  const int32_t whole = font.TextWidth(name);
  ASSERT_GT(whole, 40);
  EXPECT_EQ(font.Fitted(name, whole), name);
  // The widths tried are one short of the whole text, half of it, and exactly the width of "M...".
  for (const int32_t width : {whole - 1, whole / 2, font.TextWidth("M...")}) {
    SCOPED_TRACE(width);
    const std::string fitted = font.Fitted(name, width);
    EXPECT_LE(font.TextWidth(fitted.c_str()), width);
    ASSERT_GE(fitted.size(), 4u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // The kept letters are a prefix of the name: rfind at position 0 finds only a match at the
    // start.
    EXPECT_EQ(std::string(name).rfind(fitted.substr(0, fitted.size() - 3), 0), 0u);
    // One letter more would not fit.
    const std::string longer = std::string(name).substr(0, fitted.size() - 2) + "...";
    EXPECT_GT(font.TextWidth(longer.c_str()), width);
  }
  // Even a 1-pixel width yields the dots alone, and a null text yields an empty string.
  EXPECT_EQ(font.Fitted(name, 1), "...");
  EXPECT_EQ(font.Fitted(nullptr, 10), "");
}

TEST(LauncherArtTest, FacesDifferAndTheCaptionIsWhiteCentredAndInside) {
  const PixelRect rect = ButtonRect(kControlPlay);
  const CanvasFont& font = Fonts().caption;
  std::vector<uint32_t> corners;
  // All five faces are painted with the same caption on a fresh black canvas.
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
    // The ink lies within the text's advances, centred to a few pixels.
    EXPECT_LE(ink.right - ink.left, font.TextWidth("QUITTER"));
    // The ink spans at most the caption's advance and at most 4 pixels less. Its left and right
    // margins differ by no more than 4, and its top and bottom margins by no more than half a
    // line.
    EXPECT_GE(ink.right - ink.left, font.TextWidth("QUITTER") - 4);
    EXPECT_LE(std::abs((ink.left - rect.left) - (rect.right - ink.right)), 4);
    EXPECT_LE(std::abs((ink.top - rect.top) - (rect.bottom - ink.bottom)), font.LineHeight() / 2);
    // The pixel just left of the button stays black, so nothing is painted outside it.
    EXPECT_EQ(canvas.At(rect.left - 1, rect.top), 0xFF000000u);  // nothing outside the button
  }
  // Every pair of the five corner colours differs, 10 pairs in all.
  for (size_t i = 0; i < corners.size(); ++i) {
    for (size_t j = i + 1; j < corners.size(); ++j) EXPECT_NE(corners[i], corners[j]) << i << " " << j;
  }
}

TEST(LauncherArtTest, ACaptionWiderThanItsButtonIsClipped) {
  // Loads the fonts before painting, since this test draws text without measuring any.
  Fonts();
  const PixelRect rect = ButtonRect(kControlQuit);
  PixelCanvas canvas(450, 323);
  canvas.Fill(0xFF000000u);
  const std::string wide(63, 'W');
  // 63 'W's are far wider than Quit's 205 pixels; the caption's ink must still stay inside the
  // button.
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
  settings.fontFolder = SampleFonts();
  settings.languageId = 0x0409;
  RecordingStarter starter;
  ZDAutorunDlg dlg(settings, starter);
  dlg.OnInitDialog();
  PixelCanvas canvas(450, 323), disabledFace(450, 323), normalFace(450, 323);
  dlg.OnPaint(canvas);
  const PixelRect play = ButtonRect(kControlPlay);
  PaintButtonFace(disabledFace, play, kBitmapDisabled);
  PaintButtonFace(normalFace, play, kBitmapNormal);
  // Before any game folder exists, Play shows the disabled face but keeps its white caption, and
  // the status line is empty.
  EXPECT_EQ(canvas.At(play.left + 2, play.top + 2), disabledFace.At(play.left + 2, play.top + 2));
  EXPECT_FALSE(Ink(canvas, kCaptionColour, play).Empty());  // "PLAY", white even when disabled
  const PixelRect status = ZDAutorunDlg::StatusRect();
  EXPECT_TRUE(Ink(canvas, 0xFFFFFFFFu, status).Empty());

  // The game folder is written after the first paint. OnPlay finds it, and the start then fails
  // with ENOENT, which puts a report on the status line.
  WriteGameDir(settings.registryRoot, "/nowhere");
  starter.error = ENOENT;
  dlg.OnPlay();
  // DrawChanged redraws what the failed start changed: Play now shows the normal face, and the
  // status line has white ink.
  ASSERT_TRUE(dlg.DrawChanged(canvas));
  EXPECT_EQ(canvas.At(play.left + 2, play.top + 2), normalFace.At(play.left + 2, play.top + 2));
  EXPECT_FALSE(Ink(canvas, 0xFFFFFFFFu, status).Empty());
}

}  // namespace
