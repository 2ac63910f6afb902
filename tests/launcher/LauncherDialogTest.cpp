// The launcher's dialog: the install state read from the registry stand-in,
// the buttons' pictures under the pointer, and what each click starts.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "launcher/LauncherArt.h"
#include "launcher/LauncherLayout.h"
#include "launcher/ZDAutorunDlg.h"
#include "tests/core/LogCapture.h"
#include "tests/launcher/LauncherTestSupport.h"

namespace {

using namespace launchertest;

// The middle of a control's button.
void Centre(int32_t id, int32_t* x, int32_t* y) {
  // Integer midpoint: Play's {218,63,423,96} gives (320,79).
  const PixelRect r = ButtonRect(id);
  *x = (r.left + r.right) / 2;
  *y = (r.top + r.bottom) / 2;
}

class LauncherDialogTest : public ::testing::Test {
protected:
  // The fixture uses the sample caption database and the French column. gameDir_ is only the
  // expected folder; the registry stays empty until a test writes it.
  LauncherDialogTest() : folder_(scratch_.path) {
    settings_.registryRoot = scratch_ / "registry";
    settings_.captionDatabase = SampleCaptions();
    settings_.languageId = 0x040C;  // French
    gameDir_ = scratch_ / "Zandrel";
  }

  // A dialog made, initialised and painted once, as the window shows it.
  ZDAutorunDlg& Open() {
    // Replaces any earlier dialog. Settings and the registry are read from here on, so tests
    // change them before calling Open.
    dialog_ = std::make_unique<ZDAutorunDlg>(settings_, starter_);
    dialog_->OnInitDialog();
    dialog_->OnPaint(canvas_);
    return *dialog_;
  }

  // Moves before pressing, as a real pointer would, so hover state is set when the press arrives.
  void Click(int32_t id) {
    int32_t x, y;
    Centre(id, &x, &y);
    dialog_->OnMouseMove(x, y);
    dialog_->OnLButtonDown(x, y);
    dialog_->OnLButtonUp(x, y);
  }

  int32_t Picture(int32_t id) { return dialog_->Button(id)->CurrentBitmap(); }

  Scratch scratch_;
  InFolder folder_;
  LauncherSettings settings_;
  std::string gameDir_;
  RecordingStarter starter_;
  // Sized to the dialog's 450x323 client area.
  PixelCanvas canvas_{450, 323};
  std::unique_ptr<ZDAutorunDlg> dialog_;
};

TEST_F(LauncherDialogTest, WithoutTheGamePlayAndOptionsAreGreyAndDoNothing) {
  ZDAutorunDlg& dlg = Open();
  EXPECT_FALSE(dlg.IsInstalled());
  // Without a registry entry, Play and Options show the disabled face while Install and Quit show
  // their normal ones.
  EXPECT_EQ(Picture(kControlPlay), kBitmapDisabled);
  EXPECT_EQ(Picture(kControlOptions), kBitmapDisabled);
  EXPECT_EQ(Picture(kControlInstall), kBitmapNormal);
  EXPECT_EQ(Picture(kControlQuit), kBitmapQuitNormal);
  EXPECT_FALSE(dlg.Button(kControlPlay)->IsEnabled());
  EXPECT_STREQ(dlg.Button(kControlPlay)->Caption(), "JOUER");
  EXPECT_STREQ(dlg.Button(kControlInstall)->Caption(), "INSTALLER");
  EXPECT_STREQ(dlg.Button(kControlOptions)->Caption(), "OPTIONS");
  EXPECT_STREQ(dlg.Button(kControlQuit)->Caption(), "QUITTER");

  // Clicks on disabled buttons start nothing and leave the dialog open.
  Click(kControlPlay);
  Click(kControlOptions);
  EXPECT_TRUE(starter_.requests.empty());
  EXPECT_FALSE(dlg.IsClosed());
  EXPECT_EQ(Picture(kControlPlay), kBitmapDisabled);  // the pointer over it changes nothing
  // Called directly, Play still needs the game.
  LogCapture log;
  // OnPlay checks the installation itself rather than relying on the button being disabled, and
  // logs why it refused.
  dlg.OnPlay();
  EXPECT_TRUE(starter_.requests.empty());
  EXPECT_NE(log.text.find("not installed"), std::string::npos);

  // Quit is enabled without the game and closes the dialog.
  Click(kControlQuit);
  EXPECT_TRUE(dlg.IsClosed());
}

TEST_F(LauncherDialogTest, PlayAndOptionsStartTheGameInItsFolderAndTheLauncherEnds) {
  struct Case {
    int32_t control;
    std::vector<std::string> argv;
  } cases[] = {
      {kControlPlay, {"GameZD"}},
      {kControlOptions, {"GameZD", "-setupalone"}},
  };
  // Written once; Open in each round reads it again into a fresh dialog.
  WriteGameDir(settings_.registryRoot, gameDir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Cleared so each round sees only its own request.
    starter_.requests.clear();
    ZDAutorunDlg& dlg = Open();
    EXPECT_TRUE(dlg.IsInstalled());
    EXPECT_EQ(Picture(kControlPlay), kBitmapNormal);
    EXPECT_EQ(Picture(kControlOptions), kBitmapNormal);
    EXPECT_STREQ(dlg.Button(kControlInstall)->Caption(), "R\xC9INSTALLER");  // as stored
    Click(c.control);
    ASSERT_EQ(starter_.requests.size(), 1u);
    const ProgramRequest& r = starter_.requests[0];
    // The program is the game folder plus "/GameZD" and runs in that folder. It is started without
    // waiting, and the dialog closes.
    EXPECT_EQ(r.path, gameDir_ + "/GameZD");
    EXPECT_EQ(r.argv, c.argv);
    EXPECT_EQ(r.workingDir, gameDir_);
    EXPECT_FALSE(r.wait);
    EXPECT_TRUE(dlg.IsClosed());
  }
}

TEST_F(LauncherDialogTest, AnInstallFolderIsTakenAsWrittenOrFromTheLaunchersFolder) {
  struct Case {
    std::string value;
    std::string folder;
  } cases[] = {
      {"/opt/Zandrel", "/opt/Zandrel"},
      {"/opt/Zandrel/", "/opt/Zandrel/"},
      {"games/Zandrel", scratch_ / "games/Zandrel"},
      {"", scratch_.path},
      {"/opt/a b; rm -rf x", "/opt/a b; rm -rf x"},  // a name, not a command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteGameDir(settings_.registryRoot, c.value);
    starter_.requests.clear();
    Open();
    Click(kControlPlay);
    ASSERT_EQ(starter_.requests.size(), 1u);
    EXPECT_EQ(starter_.requests[0].workingDir, c.folder);
    // A folder ending in '/' gets no extra slash: "/opt/Zandrel/" gives "/opt/Zandrel/GameZD".
    const std::string separator = c.folder.back() == '/' ? "" : "/";
    EXPECT_EQ(starter_.requests[0].path, c.folder + separator + "GameZD");
  }
}

TEST_F(LauncherDialogTest, AGameThatCannotStartIsReportedAndTheDialogStays) {
  WriteGameDir(settings_.registryRoot, gameDir_);
  // Every start now fails with ENOENT.
  starter_.error = ENOENT;
  for (int32_t control : {kControlPlay, kControlOptions}) {
    SCOPED_TRACE(control);
    ZDAutorunDlg& dlg = Open();
    LogCapture log;
    Click(control);
    // Requests are not cleared between rounds, so the count grows: 1 after Play, 2 after Options.
    EXPECT_EQ(starter_.requests.size(), control == kControlPlay ? 1u : 2u);
    EXPECT_FALSE(dlg.IsClosed());
    // The report joins the program path with the error's standard text, is logged, and marks the
    // dialog for repainting.
    const std::string expected = "Cannot start " + gameDir_ + "/GameZD: No such file or directory";
    EXPECT_EQ(dlg.StatusText(), expected);
    EXPECT_NE(log.text.find(expected), std::string::npos);
    EXPECT_TRUE(dlg.NeedsPaint());
  }
}

TEST_F(LauncherDialogTest, InstallWaitsForTheInstallerAndTheNextPaintSeesTheNewState) {
  ZDAutorunDlg& dlg = Open();
  // With no installer named, the default is Setup in the launcher's folder.
  EXPECT_EQ(dlg.InstallerPath(), scratch_ / "Setup");
  // The installer writes the key; a second run takes it away again.
  starter_.action = [&](const ProgramRequest&) {
    if (dlg.IsInstalled()) RemoveKey(settings_.registryRoot);
    else WriteGameDir(settings_.registryRoot, gameDir_);
  };
  Click(kControlInstall);
  ASSERT_EQ(starter_.requests.size(), 1u);
  const ProgramRequest& r = starter_.requests[0];
  EXPECT_EQ(r.path, scratch_ / "Setup");
  EXPECT_EQ(r.argv, std::vector<std::string>{"Setup"});
  EXPECT_EQ(r.workingDir, scratch_.path);
  // Install waits for the installer and keeps the dialog open.
  EXPECT_TRUE(r.wait);
  EXPECT_FALSE(dlg.IsClosed());
  EXPECT_TRUE(dlg.NeedsPaint());
  EXPECT_EQ(Picture(kControlPlay), kBitmapDisabled);  // until the repaint
  // The repaint reads the install state again, which enables Play and Options and switches the
  // caption to the reinstall text.
  dlg.OnPaint(canvas_);
  EXPECT_TRUE(dlg.IsInstalled());
  EXPECT_EQ(Picture(kControlPlay), kBitmapNormal);
  EXPECT_TRUE(dlg.Button(kControlOptions)->IsEnabled());
  EXPECT_STREQ(dlg.Button(kControlInstall)->Caption(), "R\xC9INSTALLER");

  // The second run removes the key, and the repaint brings back the uninstalled state.
  Click(kControlInstall);
  dlg.OnPaint(canvas_);
  EXPECT_FALSE(dlg.IsInstalled());
  EXPECT_EQ(Picture(kControlOptions), kBitmapDisabled);
  EXPECT_STREQ(dlg.Button(kControlInstall)->Caption(), "INSTALLER");
}

// With no installer beside the launcher, the status line says how the game
// is installed by hand instead of a failed start.
TEST_F(LauncherDialogTest, AMissingInstallerTellsHowToInstallByHand) {
  ZDAutorunDlg& dlg = Open();
  starter_.error = ENOENT;
  Click(kControlInstall);
  // On ENOENT from the default installer, the status line names the registry key path to write by
  // hand instead of reporting a failed start.
  EXPECT_EQ(dlg.StatusText(),
            "No installer here: write Gamedir=FOLDER in " + settings_.registryRoot + "/Software/Brimlox/Zandrel/1.00.000");
  EXPECT_FALSE(dlg.IsClosed());
}

TEST_F(LauncherDialogTest, TheInstallerCanBeNamedAndItsFailuresAreReported) {
  // A named installer is started by its path, with its base name as argv[0].
  settings_.installer = "/media/cdrom/setup-zandrel";
  ZDAutorunDlg& dlg = Open();
  starter_.error = EACCES;
  LogCapture log;
  Click(kControlInstall);
  ASSERT_EQ(starter_.requests.size(), 1u);
  EXPECT_EQ(starter_.requests[0].path, "/media/cdrom/setup-zandrel");
  EXPECT_EQ(starter_.requests[0].argv, std::vector<std::string>{"setup-zandrel"});
  EXPECT_EQ(dlg.StatusText(), "Cannot start /media/cdrom/setup-zandrel: Permission denied");
  // An installer that ran clears the report; a failing status is logged.
  starter_.error = 0;
  // A start that succeeded clears the earlier report even though the installer exits with a
  // non-zero status, which is only logged.
  starter_.exitStatus = 3;
  Click(kControlInstall);
  EXPECT_EQ(dlg.StatusText(), "");
  EXPECT_NE(log.text.find("the installer ended with status 3"), std::string::npos);
}

TEST_F(LauncherDialogTest, OnlyTheButtonUnderThePointerShowsItsHoverPicture) {
  WriteGameDir(settings_.registryRoot, gameDir_);
  Open();
  struct Step {
    int32_t over;  // 0: the background
    int32_t play, options, install, quit;
  } steps[] = {
      {kControlPlay, kBitmapHover, kBitmapNormal, kBitmapNormal, kBitmapQuitNormal},
      {0, kBitmapNormal, kBitmapNormal, kBitmapNormal, kBitmapQuitNormal},
      {kControlQuit, kBitmapNormal, kBitmapNormal, kBitmapNormal, kBitmapQuitHover},
      {kControlInstall, kBitmapNormal, kBitmapNormal, kBitmapHover, kBitmapQuitNormal},
      {kControlOptions, kBitmapNormal, kBitmapHover, kBitmapNormal, kBitmapQuitNormal},  // straight across
      {0, kBitmapNormal, kBitmapNormal, kBitmapNormal, kBitmapQuitNormal},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.over);
    // (20,300) is below all four buttons, whose lowest edge is at y 211, so it stands for the
    // background.
    int32_t x = 20, y = 300;
    if (s.over != 0) Centre(s.over, &x, &y);
    dialog_->OnMouseMove(x, y);
    EXPECT_EQ(Picture(kControlPlay), s.play);
    EXPECT_EQ(Picture(kControlOptions), s.options);
    EXPECT_EQ(Picture(kControlInstall), s.install);
    EXPECT_EQ(Picture(kControlQuit), s.quit);
  }
  // A changed picture redraws that button alone.
  EXPECT_TRUE(dialog_->DrawChanged(canvas_));
  EXPECT_FALSE(dialog_->DrawChanged(canvas_));
  dialog_->OnMouseMove(20, 300);
  EXPECT_FALSE(dialog_->DrawChanged(canvas_));
}

TEST_F(LauncherDialogTest, AClickIsAPressAndAReleaseOnTheSameButton) {
  WriteGameDir(settings_.registryRoot, gameDir_);
  Open();
  int32_t px, py, ox, oy;
  Centre(kControlPlay, &px, &py);
  Centre(kControlOptions, &ox, &oy);
  // Neither of the first two presses is a click: one is released over another button, the other
  // starts on the background. A release with no press does nothing either.
  dialog_->OnLButtonDown(px, py);
  dialog_->OnLButtonUp(ox, oy);  // released elsewhere
  dialog_->OnLButtonDown(20, 300);
  dialog_->OnLButtonUp(px, py);  // pressed on the background
  dialog_->OnLButtonUp(px, py);  // a release with no press
  EXPECT_TRUE(starter_.requests.empty());
  EXPECT_FALSE(dialog_->IsClosed());
  const PixelRect play = ButtonRect(kControlPlay);
  // The top-left corner is inside, and so is right-1, bottom-1, because a rectangle excludes its
  // right and bottom edges. Press and release at these two points make one click.
  dialog_->OnLButtonDown(play.left, play.top);
  dialog_->OnLButtonUp(play.right - 1, play.bottom - 1);
  EXPECT_EQ(starter_.requests.size(), 1u);
}

TEST_F(LauncherDialogTest, EscapeClosesAndAMissingCaptionFileLeavesEmptyCaptions) {
  // No such file exists. The dialog still opens with empty captions and can be closed with Escape.
  settings_.captionDatabase = scratch_ / "nothing.bdb";
  LogCapture log;
  ZDAutorunDlg& dlg = Open();
  EXPECT_STREQ(dlg.Button(kControlPlay)->Caption(), "");
  EXPECT_STREQ(dlg.Button(kControlQuit)->Caption(), "");
  dlg.OnCancel();
  EXPECT_TRUE(dlg.IsClosed());
}

}  // namespace
