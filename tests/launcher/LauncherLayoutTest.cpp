// The dialog's layout in pixels and which button a point falls on.
#include <gtest/gtest.h>

#include "launcher/LauncherLayout.h"

namespace {

TEST(LauncherLayoutTest, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, result;
  } cases[] = {
      {145, 6, 4, 218},  // 217.5
      {39, 13, 8, 63},   // 63.375
      {20, 13, 8, 33},   // 32.5
      {-5, 1, 2, -3},    // -2.5
      {5, 1, -2, -3},
      {-5, -1, 2, 3},
      {7, 3, 1, 21},
      {1, 1, 0, -1},     // no divisor
      {0x40000000, 4, 8, 0x20000000},  // the product may pass 32 bits
      {0x40000000, 4, 2, -1},          // the result may not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
  }
}

TEST(LauncherLayoutTest, TheDialogAndItsButtonsInPixels) {
  EXPECT_EQ(DialogClientRect(), (PixelRect{0, 0, 450, 323}));
  struct Case {
    int32_t id;
    PixelRect rect;
  } cases[] = {
      {kControlInstall, {219, 21, 425, 54}},
      {kControlPlay, {218, 63, 423, 96}},
      {kControlOptions, {218, 106, 423, 138}},
      {kControlQuit, {218, 179, 423, 211}},
      {1005, {}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ButtonRect(c.id), c.rect);
  }
}

TEST(LauncherLayoutTest, APointIsOnAButtonFromItsTopLeftUpToItsBottomRightExcluded) {
  const PixelRect play = ButtonRect(kControlPlay);
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {
      {218, 63, true},  {422, 95, true},  {300, 80, true},
      {217, 63, false}, {218, 62, false}, {423, 95, false}, {422, 96, false},
      {-1, -1, false},  {300, 100, false},  // the gap below Play
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(play.Contains(c.x, c.y), c.inside);
  }
  // The buttons never overlap: a point is on one button at most.
  const int32_t ids[] = {kControlPlay, kControlOptions, kControlInstall, kControlQuit};
  for (int32_t y = 0; y < 323; ++y) {
    for (int32_t x = 0; x < 450; ++x) {
      int on = 0;
      for (int32_t id : ids) on += ButtonRect(id).Contains(x, y) ? 1 : 0;
      ASSERT_LE(on, 1) << x << "," << y;
    }
  }
}

}  // namespace
