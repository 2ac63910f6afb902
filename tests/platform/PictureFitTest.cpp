// The picture's place in a window of another size (aspect kept, centred),
// and points mapped between the two both ways.
#include <gtest/gtest.h>

#include "platform/PictureFit.h"

TEST(PictureFit, KeepsTheAspectCentredAndMapsPointsBothWays) {
  const struct {
    int32_t pw, ph, aw, ah;
    platform::FitRect fit;
  } cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {800, 600, 1024, 768, {0, 0, 1024, 768}},    // the same shape, larger
      {800, 600, 1280, 720, {160, 0, 960, 720}},   // bars left and right
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}},
      {800, 600, 800, 1000, {0, 200, 800, 600}},   // bars above and below
      {800, 600, 0, 0, {0, 0, 0, 0}},              // a minimised window
      {0, 0, 1024, 768, {0, 0, 1024, 768}},
  };
  for (const auto& c : cases) {
    const platform::FitRect r = platform::FitPicture(c.pw, c.ph, c.aw, c.ah);
    EXPECT_EQ(r.x, c.fit.x) << c.aw << "x" << c.ah;
    EXPECT_EQ(r.y, c.fit.y) << c.aw << "x" << c.ah;
    EXPECT_EQ(r.width, c.fit.width) << c.aw << "x" << c.ah;
    EXPECT_EQ(r.height, c.fit.height) << c.aw << "x" << c.ah;
  }

  // 800 x 600 in 1280 x 720: (700, 550) of the window is (450, 458) of the
  // picture, which the window shows back at (700, 550).
  const platform::FitRect r = platform::FitPicture(800, 600, 1280, 720);
  int32_t x = 700;
  int32_t y = 550;
  platform::AreaToPicture(r, 800, 600, &x, &y);
  EXPECT_EQ(x, 450);
  EXPECT_EQ(y, 458);
  platform::PictureToArea(r, 800, 600, &x, &y);
  EXPECT_EQ(x, 700);
  EXPECT_EQ(y, 550);
  // A point on a bar is held to the picture's edge.
  x = 20;
  y = 719;
  platform::AreaToPicture(r, 800, 600, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 599);
}
