// The sample game on a display larger than its mode (the headless display's
// desktop is 1024 x 768): full screen, the picture fills the screen as far
// as its aspect allows, centred, the main menu's first line where the scaled
// picture puts it, and the pointer drawn where the player points (with the
// sample's arrow, not a square). Both builds' renderers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/GameBuild.h"
#include "app/VideoConfig.h"
#include "core/Directory.h"
#include "display/MenuEngine.h"
#include "platform/PictureFit.h"
#include "platform/gl/GlDevice.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "render/RenderRecords.h"
#include "render/gl/DirectXGraphic.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RaceViewShot.h"

namespace {

using apptest::GameFolder;
using racetest::Shot;

gl::Device* DeviceOf(MultiApiGraphic* renderer) {
  if (auto* gl = dynamic_cast<DirectXGraphic*>(renderer)) return &gl->Device();
  return nullptr;
}

class WindowScalingTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    SKIP_WITHOUT_OPENGL();
    ASSERT_FALSE(folder_.path.empty());
    namespace fs = std::filesystem;
    const std::string data = apptest::SourceDir() + "/data";
    for (const char* part : {"Database", "scripts", "game", "fonts", "menus"})
      fs::copy(data + "/" + part, folder_ / part, fs::copy_options::recursive);
    // The game reads its fonts' character maps from the folder it started in.
    SaveStartDirectory();
  }
  void TearDown() override {
    if (chdir(folder_.previous.c_str()) == 0) SaveStartDirectory();
  }

  static void Pump() {
    platform::WindowMessage message;
    while (platform::PeekWindowMessage(message)) platform::DispatchWindowMessage(message);
  }

  GameFolder folder_;
};

TEST_P(WindowScalingTest, TheGameFillsALargerWindowWithItsAspectAndMapsThePointer) {
  apptest::LogLines log;
  GameApp app;
  if (GetParam()) app.SetRendererMaker(&MakeDirectX7Renderer);
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0) << log.text;
  ASSERT_NE(app.window, nullptr);
  gl::Device* device = DeviceOf(app.renderer);
  ASSERT_NE(device, nullptr);
  const int32_t width = app.video->width;
  const int32_t height = app.video->height;

  // The window is the whole desktop; the game keeps drawing and pointing
  // in its own size.
  int32_t desktopWidth = 0;
  int32_t desktopHeight = 0;
  ASSERT_TRUE(platform::DesktopSize(0, &desktopWidth, &desktopHeight));
  ASSERT_GT(desktopWidth, width);
  EXPECT_EQ(app.window->ClientWidth(), width);
  EXPECT_EQ(app.window->ClientHeight(), height);
  for (int32_t i = 0; i < 3; ++i) app.MenuFrame(1);

  Shot picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  ASSERT_TRUE(device->ReadPixels(0, 0, width, height, picture.pixels.data()));
  Shot screen;
  ASSERT_TRUE(device->ReadWindowPixels(&screen.width, &screen.height, &screen.pixels));
  ASSERT_EQ(screen.width, desktopWidth);
  ASSERT_EQ(screen.height, desktopHeight);
  racetest::KeepPixelsForViewing(screen, GetParam() ? "Window7.tga" : "Window.tga");
  const platform::FitRect fit = platform::FitPicture(width, height, desktopWidth, desktopHeight);
  EXPECT_TRUE(fit.width == desktopWidth || fit.height == desktopHeight);
  // Black bars beside or above and below the picture, where it leaves any.
  for (int32_t y = 10; y < desktopHeight && fit.x > 1; y += 50) {
    EXPECT_EQ(racetest::Light(screen.At(fit.x / 2, y)), 0) << y;
    EXPECT_EQ(racetest::Light(screen.At(desktopWidth - 1 - fit.x / 2, y)), 0) << y;
  }
  for (int32_t x = 10; x < desktopWidth && fit.y > 1; x += 50) {
    EXPECT_EQ(racetest::Light(screen.At(x, fit.y / 2)), 0) << x;
    EXPECT_EQ(racetest::Light(screen.At(x, desktopHeight - 1 - fit.y / 2)), 0) << x;
  }
  // The menu's first line (its title, from the top of the picture): every
  // lit pixel of it is lit where the scaled picture shows it.
  int32_t lit = 0;
  int32_t shown = 0;
  for (int32_t y = 12; y < 36; ++y) {
    for (int32_t x = 20; x < width / 2; ++x) {
      if (racetest::Light(picture.At(x, y)) < 600) continue;
      ++lit;
      int32_t sx = x;
      int32_t sy = y;
      platform::PictureToArea(fit, width, height, &sx, &sy);
      shown += racetest::Near(screen, sx, sy, 1, [](uint32_t c) { return racetest::Light(c) > 400; }) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 30) << "no title line at the top of the menu";
  EXPECT_GE(shown * 10, lit * 9) << shown << " of " << lit;

  // The player points at (700, 550) of the window: the game sees the point
  // of its picture there and draws its arrow with its tip at that place.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = app.window->Id();
  motion.motion.x = 700;
  motion.motion.y = 550;
  ASSERT_EQ(SDL_PushEvent(&motion), 1);
  Pump();
  for (int32_t i = 0; i < 2; ++i) app.MenuFrame(1);
  int32_t px = 700;
  int32_t py = 550;
  app.window->WindowToLogical(&px, &py);
  ASSERT_NE(app.menuEngine->CursorRecord(), nullptr);
  EXPECT_EQ(app.menuEngine->CursorRecord()->x, px);
  EXPECT_EQ(app.menuEngine->CursorRecord()->y, py);
  ASSERT_TRUE(device->ReadWindowPixels(&screen.width, &screen.height, &screen.pixels));
  racetest::KeepPixelsForViewing(screen, GetParam() ? "Pointer7.tga" : "Pointer.tga");
  const auto white = [](uint32_t c) { return racetest::R(c) > 200 && racetest::G(c) > 200 && racetest::B(c) > 200; };
  const auto dark = [](uint32_t c) { return racetest::Light(c) < 120; };
  // The arrow: white inside just below and right of its tip, its black
  // edge along the left, and the background beyond its right side (a
  // square pointer would be white there too).
  EXPECT_TRUE(racetest::Near(screen, 703, 558, 1, white)) << "no pointer at (700, 550)";
  EXPECT_TRUE(racetest::Near(screen, 700, 560, 1, dark));
  EXPECT_FALSE(white(screen.At(725, 553)));
  EXPECT_FALSE(racetest::Near(screen, 897, 705, 3, white)) << "the pointer is drawn away from the point";
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, WindowScalingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("GameZD7") : std::string("GameZD");
                         });

}  // namespace
