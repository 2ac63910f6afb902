// The progress window: its range and colours, the bar drawn as the steps
// come, the counts without a window, and the window gone with the dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/sdl/SdlWindowSurface.h"
#include "tools/ProgressDialog.h"

namespace {

// Pixels of the bar that show the bar colour (the rest show the background).
int32_t DoneColumns(const ProgressDialog& d, uint32_t bar) {
  int32_t done = 0;
  const int32_t y = (ProgressDialog::kBarTop + ProgressDialog::kBarBottom) / 2;
  for (int32_t x = ProgressDialog::kBarLeft; x < ProgressDialog::kBarRight; ++x)
    if (d.Picture()[size_t(y) * ProgressDialog::kWidth + x] == bar) ++done;
  return done;
}

}  // namespace

TEST(ProgressDialog, TheBarFollowsTheSteps) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const int32_t width = ProgressDialog::kBarRight - ProgressDialog::kBarLeft;
  {
    // Red bar (0x0000FF in the control's colours) on blue.
    ProgressDialog d(0x10008, nullptr, nullptr, ProgressDialog::kTemplateId, ProgressDialog::kBarControlId,
                     0x000000FFu, 0x00FF0000u);
    ASSERT_TRUE(d.HasWindow());
    EXPECT_TRUE(d.Window().IsShown());
    EXPECT_EQ(d.Range(), 8) << "16 bits of range";
    EXPECT_EQ(d.ControlId(), ProgressDialog::kBarControlId);
    EXPECT_EQ(d.Position(), 0);
    EXPECT_EQ(DoneColumns(d, 0xFFFF0000u), 0);
    d.Step(2);
    EXPECT_EQ(d.Position(), 2);
    EXPECT_EQ(DoneColumns(d, 0xFFFF0000u), width / 4);
    // What the window shows is the picture.
    std::vector<uint32_t> shown;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(platform::ReadWindowPixels(d.Window(), &shown, &w, &h));
    ASSERT_EQ(w, ProgressDialog::kWidth);
    const int32_t y = (ProgressDialog::kBarTop + ProgressDialog::kBarBottom) / 2;
    EXPECT_EQ(shown[size_t(y) * w + ProgressDialog::kBarLeft] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[size_t(y) * w + ProgressDialog::kBarRight - 1] & 0xFFFFFF, 0x0000FFu);
    // Past the range the bar is full and the count goes on; back below 0 it
    // is empty.
    d.Step(9);
    EXPECT_EQ(d.Position(), 11);
    EXPECT_EQ(DoneColumns(d, 0xFFFF0000u), width);
    d.Step(-20);
    EXPECT_EQ(DoneColumns(d, 0xFFFF0000u), 0);
  }
  // Default colours are the system's.
  ProgressDialog d(4, nullptr, nullptr, ProgressDialog::kTemplateId, 7, ProgressDialog::kDefaultColour,
                   ProgressDialog::kDefaultColour);
  d.Step(4);
  EXPECT_EQ(DoneColumns(d, 0xFF3278D7u), width);
}

TEST(ProgressDialog, WithoutAWindowTheCountsStillRun) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // A template the program does not carry.
  ProgressDialog unknown(10, nullptr, nullptr, 99, 5, 0, 0);
  EXPECT_FALSE(unknown.HasWindow());
  unknown.Step(3);
  unknown.Step(4);
  EXPECT_EQ(unknown.Position(), 7);
  EXPECT_TRUE(unknown.Picture().empty());
  // No video at all.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  {
    ProgressDialog headless(10, nullptr, nullptr, ProgressDialog::kTemplateId, 5, 0, 0);
    EXPECT_FALSE(headless.HasWindow());
    headless.Step(12);
    EXPECT_EQ(headless.Position(), 12);
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
