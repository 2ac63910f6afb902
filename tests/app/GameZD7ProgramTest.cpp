// The DirectX 7 build of the game: its builds' table (renderer and setup
// sources), and the GameZD7 program headless on a copy of the sample data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/BlockObject.h"
#include "app/GameBuild.h"
#include "render/gl/DirectXGraphic.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

// The effects of replays/meeting_pages.txt (GameZDProgramTest.cpp).
void ExpectMeetingPagesAndJockey(const std::string& log, const std::string& save);

namespace {

// The device profile of a renderer, null for one that is not a device renderer.
const DeviceProfile* ProfileOf(MultiApiGraphic* renderer) {
  auto* device = dynamic_cast<DirectXGraphic*>(renderer);
  return device != nullptr ? &device->Profile() : nullptr;
}

TEST(GameBuildTest, EachBuildMakesItsOwnRendererAndSetupSources) {
  struct Case {
    GameBuildKind kind;
    const char* program;
    bool directX7;
    int32_t dxVersion;
  };
  const Case cases[] = {
      {GameBuildKind::kGame, "GameZD", false, 0},
      {GameBuildKind::kDirectX7, "GameZD7", true, 1},
      {static_cast<GameBuildKind>(7), "GameZD", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const GameBuild& build = GetGameBuild(c.kind);
    EXPECT_STREQ(build.programName, c.program);
    ASSERT_NE(build.makeRenderer, nullptr);
    ASSERT_NE(build.setupEnvironment, nullptr);
    MemoryBlock block(MEMBLOCK_MANAGED, 0x100000, "build test");
    MultiApiGraphic* renderer = build.makeRenderer(block);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(ProfileOf(renderer) == &DeviceProfile::DirectX7(), c.directX7);
    EXPECT_EQ(ProfileOf(renderer) == &DeviceProfile::Game(), !c.directX7);
    DeleteInBlock(block, renderer);
    const SetupEnvironment environment = build.setupEnvironment();
    EXPECT_EQ(environment.dxVersion, c.dxVersion);
    ASSERT_TRUE(environment.makeRenderer);
    ASSERT_TRUE(environment.makeSound);
    ASSERT_TRUE(environment.userLanguage);
  }
}

TEST(GameBuildTest, TheDirectX7SetupEnumeratesWithTheDirectX7Renderer) {
  SKIP_WITHOUT_OPENGL();
  apptest::UseHeadlessDrivers();
  std::unique_ptr<MultiApiGraphic> renderer = DirectX7SetupEnvironment().makeRenderer();
  ASSERT_EQ(ProfileOf(renderer.get()), &DeviceProfile::DirectX7());
  ASSERT_GE(renderer->GetAdapterCount(), 1);
  DeviceInfo info;
  info.adapter = 0;
  renderer->GetDeviceInfo(&info);
  const std::string name = info.deviceName;
  EXPECT_TRUE(name == "DX7 HAL" || name == "DX7 TnL HAL") << name;
  // The DirectX 7 renderer offers 640 x 480 only.
  EXPECT_EQ(renderer->GetDisplayModes(0), uint32_t(MODE_640x480));
}

class GameZD7ProgramTest : public apptest::GameProgramTest {
protected:
  GameZD7ProgramTest() : GameProgramTest("GameZD7") {}
  void Prepare() override { CopySettingsScriptsAndGame(); }
};

TEST_F(GameZD7ProgramTest, ABoundedRunDrawsThroughTheDirectX7RendererAndExitsCleanly) {
  std::string out;
  EXPECT_EQ(Run("--frames 6", &out), 0) << out;
  EXPECT_NE(out.find("Welcome to Zandrel (English)"), std::string::npos) << out;
  // The sample's device is not this machine's: the setup lists the DirectX 7
  // renderer's devices, which offer 640 x 480 in 16 bits only.
  EXPECT_NE(out.find("GameZD: drawing 640 x 480 in 16 bits on "), std::string::npos) << out;
  EXPECT_NE(out.find("GameZD: run limit reached after 6 frames"), std::string::npos) << out;
  EXPECT_NE(out.find("ZandrelDestructor: Goodbye"), std::string::npos) << out;
  // A second start keeps the device and mode the first one chose.
  std::string second;
  EXPECT_EQ(Run("--frames 2", &second), 0) << second;
  EXPECT_NE(second.find("GameZD: drawing 640 x 480 in 16 bits on "), std::string::npos) << second;
}

// The meeting at 640 x 480: its keys stand two to a row, its runners page
// sooner, and nothing of it falls off the window.
TEST_F(GameZD7ProgramTest, TheMeetingFitsTheWindowAndPagesItsRunners) {
  std::string out;
  ASSERT_EQ(Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/meeting_pages.txt"), &out), 0)
      << out;
  ASSERT_NE(out.find("GameZD: drawing 640 x 480 in 16 bits on "), std::string::npos) << out;
  ExpectMeetingPagesAndJockey(out, folder_ / "game/Save.bdb");
}

// The auction at 640 x 480: the sale's lines (each horse, its bids, its end)
// scroll in the rows under the buttons; the stable of the weeks before fits
// the window too.
TEST_F(GameZD7ProgramTest, TheAuctionKeepsItsBidsOnTheWindow) {
  std::string out;
  ASSERT_EQ(Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/auction.txt"), &out), 0) << out;
  const size_t sale = out.find("== [auction] Auction");
  ASSERT_NE(sale, std::string::npos) << out;
  size_t bids = 0;
  for (size_t at = out.find(" $  ", sale); at != std::string::npos; at = out.find(" $  ", at + 1)) ++bids;
  EXPECT_GT(bids, 12u) << "fewer bids than the window has rows: nothing to scroll\n" << out;
  EXPECT_NE(out.find("  Ecurie du Joueur: ", sale), std::string::npos) << "the player's bid\n" << out;
  // Each horse's end names its buyer (or says it was not sold), the sale's
  // end is a plain "Sold", and the count of horses left goes down by one a
  // horse.
  const std::string left = "  Horses left to sell: ";
  int32_t previous = -1, counts = 0;
  for (size_t at = out.find(left, sale); at != std::string::npos; at = out.find(left, at + 1), ++counts) {
    const int32_t n = std::atoi(out.c_str() + at + left.size());
    if (previous >= 0) {
      EXPECT_EQ(n, previous - 1) << out;
    }
    previous = n;
  }
  EXPECT_GE(counts, 2) << out;
  for (size_t at = out.find("  Sold", sale); at != std::string::npos; at = out.find("  Sold", at + 1))
    EXPECT_TRUE(out.compare(at, 10, "  Sold to ") == 0 || out.compare(at, 7, "  Sold\n") == 0) << out.substr(at, 60);
  EXPECT_EQ(out.find("  Sold to ", sale) != std::string::npos || out.find("  Not sold", sale) != std::string::npos,
            true)
      << out;
  // The stable's lines page at 640 x 480: a page that shows the news shows
  // more than one of them, or says that more pages follow.
  for (size_t at = out.find("== [stable]"); at < sale; at = out.find("== [stable]", at + 1)) {
    const std::string stable = out.substr(at, out.find("\n== [", at + 1) - at);
    const size_t news = stable.find("\n  News:\n");
    const bool paged = stable.find("\n  Page 1 / ") != std::string::npos;
    if (news == std::string::npos || paged) continue;
    EXPECT_NE(stable.find("\n    ", stable.find("\n    ", news + 9) + 1), std::string::npos) << stable;
  }
  EXPECT_EQ(out.find("Zandrel: off the screen [auction]"), std::string::npos) << out;
  EXPECT_EQ(out.find("Zandrel: off the screen [stable]"), std::string::npos) << out;
}

// The stable of eight horses at 640 x 480: its lines go on over two pages
// (PgDn), which together hold every horse and the news, none dropped.
TEST_F(GameZD7ProgramTest, TheStablesLinesGoOnToTheNextPage) {
  std::string out;
  ASSERT_EQ(Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/many_horses.txt"), &out), 0)
      << out;
  const std::vector<std::string> bought = apptest::HorsesBought(out);
  ASSERT_EQ(bought.size(), 8u) << out;
  // The stable after the last purchase and its next page.
  const size_t first = out.find("== [stable]", out.rfind("Zandrel: answered the advert of "));
  ASSERT_NE(first, std::string::npos) << out;
  const std::string pages = out.substr(first, out.find("== [menu]", first) - first);
  EXPECT_NE(pages.find("  Page 1 / 2"), std::string::npos) << pages;
  EXPECT_NE(pages.find("  Page 2 / 2"), std::string::npos) << pages;
  for (const std::string& name : bought) EXPECT_NE(pages.find("    " + name + ", "), std::string::npos) << name;
  size_t news = 0;
  for (const char* ranking : {"    Horse rankings, place ", "    Jockey rankings, place ", "    Stable rankings, place "})
    for (size_t at = pages.find(ranking); at != std::string::npos; at = pages.find(ranking, at + 1)) ++news;
  EXPECT_GE(news, 3u) << pages;
  EXPECT_EQ(out.find("Zandrel: off the screen ["), std::string::npos) << out;
}

// Every management screen and the season's race-day screens at 640 x 480:
// each replay walks its screens and no row of any of them falls below the
// window (a row that would is logged, not drawn).
TEST_F(GameZD7ProgramTest, EveryScreenFitsTheWindow) {
  struct Walk {
    const char* replay;
    std::vector<const char*> screens;
  };
  const Walk walks[] = {
      {"management.txt", {"== [horse]", "== [season]", "== [staff]", "== [buildings]", "== [bets]", "== [market]"}},
      {"first_season.txt", {"== [meeting]", "== [race]", "== [results]"}},
  };
  for (const Walk& walk : walks) {
    std::string out;
    ASSERT_EQ(Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/" + walk.replay), &out),
              0)
        << walk.replay << "\n" << out;
    ASSERT_NE(out.find("GameZD: drawing 640 x 480 in 16 bits on "), std::string::npos) << out;
    for (const char* screen : walk.screens)
      EXPECT_NE(out.find(screen), std::string::npos) << walk.replay << " never shows " << screen;
    EXPECT_EQ(out.find("Zandrel: off the screen ["), std::string::npos) << walk.replay << "\n" << out;
  }
}

// A signal (SIGTERM) while the setup dialog is open ends the program; the
// game does not start. The first start on this machine opens the dialog,
// which stays open for up to 30 s of this run.
TEST_F(GameZD7ProgramTest, ASignalWhileTheSetupDialogIsOpenEndsTheProgram) {
  const std::string command = "cd '" + folder_.path + "' && (SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" +
                              program_ +
                              "' --seconds 30 > run.txt 2>&1 & p=$!; "
                              "sleep 5; kill -TERM $p; wait $p; echo \"exit $?\"; cat run.txt)";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_EQ(out.find("GameZD: drawing"), std::string::npos) << out;
  EXPECT_EQ(out.find("Welcome to Zandrel"), std::string::npos) << out;
}

}  // namespace
