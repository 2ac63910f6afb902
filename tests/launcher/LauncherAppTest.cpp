// The launcher in its window on SDL's offscreen driver: window messages
// reach the dialog, what it draws reaches the window, and the program itself
// starts and ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/LauncherArt.h"
#include "launcher/LauncherLayout.h"
#include "launcher/SpawnProgramStarter.h"
#include "launcher/ZDAutorunApp.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlWindowSurface.h"
#include "tests/core/LogCapture.h"
#include "tests/launcher/LauncherTestSupport.h"

namespace {

using namespace launchertest;
using namespace platform;

class LauncherAppTest : public ::testing::Test {
protected:
  // folder_ reads scratch_.path, which works because scratch_ is declared first and members are
  // built in declaration order. The headless driver is chosen before any window is created.
  LauncherAppTest() : folder_(scratch_.path) {
    UseHeadlessDriver();
    settings_.registryRoot = scratch_ / "registry";
    settings_.captionDatabase = SampleCaptions();
    settings_.languageId = 0x0409;
    WriteGameDir(settings_.registryRoot, scratch_ / "Zandrel");
  }

  // Queues a message addressed to the app's window with x and y packed into lparam. Nothing
  // happens until the next RunTurn takes it from the queue.
  void Post(uint32_t message, uint64_t wparam, int32_t x, int32_t y) {
    WindowMessage m;
    m.window = app_->Window().Id();
    m.message = message;
    m.wparam = wparam;
    m.lparam = MakeLParam(x, y);
    PostWindowMessage(m);
  }

  // Reads back what the window shows. The size must match the 450x323 dialog client area, or the
  // index arithmetic in the tests would be wrong.
  std::vector<uint32_t> WindowPixels() {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ReadWindowPixels(app_->Window(), &pixels, &w, &h));
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 323);
    return pixels;
  }

  // Must stay declared before folder_, whose initializer uses its path.
  Scratch scratch_;
  InFolder folder_;
  LauncherSettings settings_;
  RecordingStarter starter_;
  // Held by pointer so a test can make a new app for each round and drop it with reset().
  std::unique_ptr<ZDAutorunApp> app_;
};

TEST_F(LauncherAppTest, ThePointerAndClicksThroughTheWindowReachTheButtons) {
  app_ = std::make_unique<ZDAutorunApp>(settings_, starter_);
  ASSERT_TRUE(app_->Create());
  EXPECT_TRUE(app_->Window().IsShown());
  const PixelRect play = ButtonRect(kControlPlay);
  // Four pixels inside Play's top-left corner, so the point lies on the button's face.
  const int32_t x = play.left + 4, y = play.top + 4;
  std::vector<uint32_t> pixels = WindowPixels();
  ASSERT_EQ(pixels.size(), 450u * 323u);
  // The window shows the canvas (the surface has no alpha of its own).
  EXPECT_EQ(pixels[y * 450 + x] | 0xFF000000u, app_->Canvas().At(x, y));

  // A reference canvas holding the hover face alone, to compare with the window after the pointer
  // moves onto Play.
  PixelCanvas hover(450, 323);
  PaintButtonFace(hover, play, kBitmapHover);
  Post(WM_MOUSEMOVE, 0, x, y);
  // RunTurn returns true while the loop should go on.
  EXPECT_TRUE(app_->RunTurn(0));
  EXPECT_EQ(app_->Dialog().Button(kControlPlay)->CurrentBitmap(), kBitmapHover);
  pixels = WindowPixels();
  EXPECT_EQ(pixels[(y - 2) * 450 + x - 2] | 0xFF000000u, hover.At(x - 2, y - 2));

  // A quick second click arrives as a double click: it presses all the same.
  Post(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
  // The release completes the click. Play ends the loop, so RunTurn returns false after recording
  // one start request.
  Post(WM_LBUTTONUP, 0, x, y);
  EXPECT_FALSE(app_->RunTurn(0));
  ASSERT_EQ(starter_.requests.size(), 1u);
  EXPECT_EQ(starter_.requests[0].argv, std::vector<std::string>{"GameZD"});
  app_->Destroy();
}

TEST_F(LauncherAppTest, EscapeAndTheCloseBoxEndTheLoop) {
  // Both rounds carry wparam 0x1B, which is the key code when the message is WM_KEYDOWN.
  for (uint32_t message : {static_cast<uint32_t>(WM_KEYDOWN), static_cast<uint32_t>(WM_CLOSE)}) {
    SCOPED_TRACE(message);
    app_ = std::make_unique<ZDAutorunApp>(settings_, starter_);
    ASSERT_TRUE(app_->Create());
    // An ordinary key first, to show that only Escape or the close box ends the loop.
    Post(WM_KEYDOWN, 'A', 0, 0);
    EXPECT_TRUE(app_->RunTurn(0));
    Post(message, 0x1B, 0, 0);
    EXPECT_FALSE(app_->RunTurn(0));
    EXPECT_TRUE(app_->Dialog().IsClosed());
    // Destroys this round's app before the next one is made.
    app_.reset();
  }
  EXPECT_TRUE(starter_.requests.empty());
}

TEST_F(LauncherAppTest, ABoundedRunEndsByItself) {
  ZDAutorunApp app(settings_, starter_);
  // With a bound of 2 the run returns 0 on its own, without the dialog being closed.
  EXPECT_EQ(app.InitInstance(2), 0);
  EXPECT_FALSE(app.Dialog().IsClosed());
}

// Starts programs for real and keeps what the last start gave.
struct KeepingStarter : ProgramStarter {
  SpawnProgramStarter real;
  ProgramOutcome last;
  // Keeps the outcome of the latest real start so the test can wait for that process afterwards.
  ProgramOutcome Start(const ProgramRequest& request) override { return last = real.Start(request); }
};

TEST_F(LauncherAppTest, OptionsClickedInTheWindowStartsTheGameProgramWithItsSetupRequest) {
  // The installed "game" tells what it was given.
  const std::string game = scratch_ / "Zandrel/GameZD";
  WriteFile(game, "#!/bin/sh\npwd > seen.txt\nprintf '%s\\n' \"$0\" \"$@\" >> seen.txt\n");
  ASSERT_EQ(chmod(game.c_str(), 0755), 0);
  KeepingStarter starter;
  app_ = std::make_unique<ZDAutorunApp>(settings_, starter);
  ASSERT_TRUE(app_->Create());
  const PixelRect options = ButtonRect(kControlOptions);
  // Ten pixels inside the Options button.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, options.left + 10, options.top + 10);
  Post(WM_LBUTTONUP, 0, options.left + 10, options.top + 10);
  EXPECT_FALSE(app_->RunTurn(0));
  app_->Destroy();
  // Error 0 means the spawn succeeded. Because the start did not wait, the test waits here for the
  // child to finish writing its file.
  ASSERT_EQ(starter.last.error, 0);
  int status = 0;
  ASSERT_EQ(waitpid(starter.last.pid, &status, 0), starter.last.pid);
  // Shows the game ran in its own folder, called by its full path with the single argument
  // -setupalone.
  EXPECT_EQ(ReadFile(scratch_ / "Zandrel/seen.txt"), scratch_ / "Zandrel" + "\n" + game + "\n-setupalone\n");
}

// Runs the launcher program in the scratch folder and returns its status.
int RunLauncher(const std::string& folder, std::vector<std::string> words) {
  // Starts the built launcher binary and waits for it, so the returned value is its exit status.
  SpawnProgramStarter starter;
  ProgramRequest request;
  request.path = BinaryDir() + "/bin/ZDAutorun";
  request.argv = {"ZDAutorun"};
  // The program name comes first, then the given words.
  request.argv.insert(request.argv.end(), words.begin(), words.end());
  request.workingDir = folder;
  request.wait = true;
  const ProgramOutcome outcome = starter.Start(request);
  EXPECT_EQ(outcome.error, 0);
  return outcome.exitStatus;
}

TEST_F(LauncherAppTest, TheProgramRunsHeadlessAndRefusesBadOptions) {
  WriteFile(scratch_ / "Local.bdb", ReadFile(SampleCaptions()));
  EXPECT_EQ(RunLauncher(scratch_.path, {"--registry", settings_.registryRoot, "--frames", "3"}), 0);
  EXPECT_EQ(RunLauncher(scratch_.path, {"--frames", "3", "--installer", scratch_ / "Setup"}), 0);
  // Status 2 for a missing value, a zero frame count, or an option the launcher does not accept.
  // Status 0 for valid runs.
  EXPECT_EQ(RunLauncher(scratch_.path, {"--frames"}), 2);
  EXPECT_EQ(RunLauncher(scratch_.path, {"--frames", "0"}), 2);
  EXPECT_EQ(RunLauncher(scratch_.path, {"--registry"}), 2);
  EXPECT_EQ(RunLauncher(scratch_.path, {"-setupalone"}), 2);
  // --help tells where the game's folder is read from.
  std::string help;
  // The binary path is single-quoted for the shell, and the help text is read from the pipe line
  // by line.
  FILE* pipe = popen(("'" + BinaryDir() + "/bin/ZDAutorun' --help").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) help += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  // Each piece must appear somewhere in the help text; a failure prints the missing piece and the
  // whole text.
  for (const char* part : {"usage: ZDAutorun", "Gamedir=FOLDER", "Software/Brimlox/Zandrel/1.00.000",
                           "$XDG_CONFIG_HOME", "-setupalone"})
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
}

}  // namespace
