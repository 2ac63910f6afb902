// The setup dialog: its lists and commands over made-up devices, OK saving
// what the reloaded file then holds, Cancel and the close box leaving the
// file as it was before the dialog, the runner's file protocol, the window
// drawn headless and clicks that choose from its lists, and the machine's
// own devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "SetupTestSupport.h"
#include "app/SetupData.h"
#include "app/SetupDialog.h"
#include "app/SetupDialogWindow.h"
#include "app/SetupRunner.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindowSurface.h"

using apptest::GameFolder;
using setuptest::FakeAdapter;
using setuptest::FakeEnvironment;
using setuptest::SettingsFile;

namespace {

const FakeAdapter kCardA{"Card A", "DX8 TnL HAL", 1, 0x1 | 0x4 | 0x8};
const FakeAdapter kCardB{"Card B", "DX8 HAL", 2, 0x2 | 0x20};
const FakeAdapter kNoModes{"Card C", "DX8 HAL", 3, 0};

std::vector<std::string> Texts(const SetupListBox* list) { return list != nullptr ? list->texts : std::vector<std::string>{}; }

class SetupDialogTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path.empty());
    ASSERT_TRUE(folder_.CopySampleSettings());
  }
  GameFolder folder_;
  setuptest::MadeCounts made_;
};

TEST_F(SetupDialogTest, TheListsShowTheChoicesAndEachChoiceChangesTheSettings) {
  SetupData data(FakeEnvironment({kNoModes, kCardA, kCardB}, {"Out", "Headphones"}, 0x0409, &made_), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  dialog.InitDialog();
  Database& d = *data.GetDatabase();

  // A device without modes is not offered; item data is the device index.
  EXPECT_EQ(Texts(dialog.List(kSetupVideoDevices)), (std::vector<std::string>{"Card A", "Card B"}));
  EXPECT_EQ(dialog.List(kSetupVideoDevices)->data, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(dialog.List(kSetupVideoDevices)->selected, 0);
  EXPECT_EQ(Texts(dialog.List(kSetupModes)),
            (std::vector<std::string>{"640x480 - 16 Bits", "800x600 - 16 Bits", "800x600 - 32 Bits"}));
  EXPECT_EQ(dialog.List(kSetupModes)->selected, 1);
  EXPECT_EQ(Texts(dialog.List(kSetupSoundDevices)), (std::vector<std::string>{"Out", "Headphones"}));
  EXPECT_EQ(Texts(dialog.List(kSetupLanguages)), (std::vector<std::string>{"Fran\xe7" "ais", "English"}));
  EXPECT_EQ(dialog.List(kSetupLanguages)->data, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(dialog.List(kSetupLanguages)->selected, 1);
  EXPECT_EQ(Texts(dialog.List(kSetupConnections)),
            (std::vector<std::string>{"Modem 56K", "ADSL / Cable", "LAN"}));
  EXPECT_EQ(dialog.List(kSetupConnections)->selected, 2);
  EXPECT_STREQ(dialog.ControlText(kSetupAccelerationText), "DX8 TnL HAL");
  EXPECT_STREQ(dialog.ControlText(kSetupDirectXText), "DirectX 8");
  EXPECT_STREQ(dialog.ControlText(kSetupAccelerationGroup), "Hardware Acceleration");

  // A mode: the choice and Options, and nothing else is refilled.
  EXPECT_EQ(dialog.Command(kSetupModes, kListSelectionOk, 2), 0);
  EXPECT_EQ(data.CurrentMode(), 2);
  EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 0), 8);
  EXPECT_EQ(made_.renderers, 1);

  // A device: a new enumeration renderer, its modes, the first (800 x 600
  // in 16 bits is not offered) chosen, its acceleration text.
  EXPECT_EQ(dialog.Command(kSetupVideoDevices, kListSelectionOk, 1), 1);
  EXPECT_EQ(data.CurrentDevice(), 2);
  EXPECT_EQ(made_.renderers, 2);
  EXPECT_EQ(Texts(dialog.List(kSetupModes)), (std::vector<std::string>{"640x480 - 32 Bits", "1024x768 - 32 Bits"}));
  EXPECT_EQ(dialog.List(kSetupModes)->selected, 0);
  EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 0), 2);
  EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.Index", ROW_INDEX, 0), 2);
  EXPECT_STREQ(dialog.ControlText(kSetupAccelerationText), "DX8 HAL");

  EXPECT_EQ(dialog.Command(kSetupSoundDevices, kListSelectionOk, 1), 1);
  EXPECT_EQ(d.GetStringData("Options.fkIDSoundDevice.SoundDevice.Name", ROW_INDEX, 0), std::string("Headphones"));
  EXPECT_EQ(dialog.List(kSetupSoundDevices)->selected, 1);

  EXPECT_EQ(dialog.Command(kSetupConnections, kListSelectionOk, 0), 0);
  EXPECT_EQ(d.GetIntData("Options.fkIDNetConnection", ROW_INDEX, 0), 1);

  // The language relabels the groups from the string table.
  EXPECT_EQ(dialog.Command(kSetupLanguages, kListSelectionOk, 0), 0);
  EXPECT_EQ(d.GetIntData("Options.fkIDLanguage", ROW_INDEX, 0), 1);
  EXPECT_STREQ(dialog.ControlText(kSetupLanguageGroup), "Langue");
  EXPECT_STREQ(dialog.ControlText(kSetupConnectionGroup), "Connexion");
  EXPECT_STREQ(dialog.ControlText(kSetupSoundGroup), "Son");
  EXPECT_STREQ(dialog.ControlText(kSetupVideoGroup), "Vid\xe9o");
  EXPECT_STREQ(dialog.ControlText(kSetupAccelerationGroup), "Acc\xe9l\xe9ration mat\xe9rielle");
  // The groups without a text of their own keep theirs.
  EXPECT_STREQ(dialog.ControlText(kSetupDirectXGroup), "DirectX");

  // A position the list does not have changes nothing.
  EXPECT_EQ(dialog.Command(kSetupModes, kListSelectionOk, 7), 0);
  EXPECT_EQ(data.CurrentMode(), 0);
  EXPECT_FALSE(dialog.Ended());
}

TEST_F(SetupDialogTest, OkSavesWhatTheReloadedFileHolds) {
  SetupData data(FakeEnvironment({kCardA, kCardB}, {"Out", "Headphones"}), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  dialog.InitDialog();
  dialog.Command(kSetupVideoDevices, kListSelectionOk, 1);
  dialog.Command(kSetupModes, kListSelectionOk, 1);
  dialog.Command(kSetupSoundDevices, kListSelectionOk, 1);
  dialog.Command(kSetupLanguages, kListSelectionOk, 0);
  EXPECT_EQ(dialog.Command(kSetupOk, kButtonClicked), 1);
  EXPECT_EQ(dialog.GetEnding(), SetupDialog::Ending::kOk);

  SettingsFile file;
  ASSERT_TRUE(file.Loaded());
  EXPECT_EQ(setuptest::DumpCells(file.Db()), setuptest::DumpCells(*data.GetDatabase()));
  EXPECT_EQ(file.Int("Options.bInit_SoundDevice"), 1);
  EXPECT_EQ(file.Int("Options.bInit_GraphicDevice"), 1);
  EXPECT_EQ(file.Int("Options.fkIDVideoMode.VideoMode.Value"), 32);
  EXPECT_EQ(file.Text("Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.Name"), "Card B");
  EXPECT_EQ(file.Text("Options.fkIDSoundDevice.SoundDevice.Name"), "Headphones");
  EXPECT_EQ(file.Int("Options.fkIDLanguage"), 1);
  EXPECT_EQ(file.Rows("VideoMode"), 5);

  // The next start finds everything as chosen and needs no dialog.
  SetupData next(FakeEnvironment({kCardA, kCardB}, {"Out", "Headphones"}), 0);
  EXPECT_EQ(next.Enumerate(), 0);
  EXPECT_EQ(next.CurrentDevice(), 1);
  EXPECT_EQ(next.GetModeBit(next.CurrentMode()), 32);
  EXPECT_EQ(next.CurrentSound(), 1);
}

TEST_F(SetupDialogTest, ButtonsActWhenReleasedOverThemselvesAndReturnIsOk) {
  SetupData data(FakeEnvironment({kCardA}, {"Out"}), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  dialog.InitDialog();
  const PixelRect ok = SetupControlRect(kSetupOk);
  const PixelRect cancel = SetupControlRect(kSetupCancel);
  // Pressed on OK, released elsewhere: nothing.
  dialog.MouseDown(ok.left + 3, ok.top + 3);
  EXPECT_EQ(dialog.PressedButton(), kSetupOk);
  dialog.MouseUp(cancel.left + 3, cancel.top + 3);
  EXPECT_EQ(dialog.PressedButton(), 0);
  EXPECT_FALSE(dialog.Ended());
  // Pressed and released on Cancel.
  dialog.MouseDown(cancel.left + 3, cancel.top + 3);
  dialog.MouseUp(cancel.right - 2, cancel.bottom - 2);
  EXPECT_EQ(dialog.GetEnding(), SetupDialog::Ending::kCancel);

  SetupDialog second(data);
  second.InitDialog();
  second.KeyDown(0x0D);
  EXPECT_EQ(second.GetEnding(), SetupDialog::Ending::kOk);
}

TEST_F(SetupDialogTest, AnOpenListFollowsClicksKeysAndTheWheel) {
  // Sixteen sound devices: more than the list shows at once.
  std::vector<std::string> sounds;
  for (int i = 0; i < 16; ++i) sounds.push_back("Output " + std::to_string(i));
  SetupData data(FakeEnvironment({kCardA}, sounds), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  dialog.InitDialog();
  const PixelRect box = SetupControlRect(kSetupSoundDevices);
  const int32_t visible = SetupVisibleItems(kSetupSoundDevices, 16);
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 16);

  dialog.MouseDown(box.left + 5, box.top + 5);
  EXPECT_EQ(dialog.OpenList(), kSetupSoundDevices);
  EXPECT_EQ(dialog.HotItem(), 0);
  // The list lies below its box, inside the dialog.
  const PixelRect list = SetupDropListRect(kSetupSoundDevices, 16);
  EXPECT_EQ(list.top, box.bottom);
  EXPECT_LE(list.bottom, SetupClientRect().bottom);
  // The arrow keys move the mark and scroll it into view.
  for (int32_t i = 0; i < visible; ++i) dialog.KeyDown(0x28);
  EXPECT_EQ(dialog.HotItem(), visible);
  EXPECT_EQ(dialog.OpenListTop(), 1);
  dialog.Wheel(-100);
  EXPECT_EQ(dialog.OpenListTop(), 16 - visible);
  EXPECT_TRUE(dialog.ItemRect(kSetupSoundDevices, 0).Width() == 0);
  // A click on a line chooses it.
  const PixelRect last = dialog.ItemRect(kSetupSoundDevices, 15);
  ASSERT_GT(last.Width(), 0);
  dialog.MouseDown(last.left + 4, last.top + 4);
  EXPECT_EQ(dialog.OpenList(), 0);
  EXPECT_EQ(data.CurrentSound(), 15);
  EXPECT_EQ(dialog.List(kSetupSoundDevices)->selected, 15);
  // Opened again and closed by a press outside it or by Escape: nothing chosen.
  dialog.MouseDown(box.left + 5, box.top + 5);
  EXPECT_EQ(dialog.HotItem(), 15);
  dialog.MouseDown(2, 2);
  EXPECT_EQ(dialog.OpenList(), 0);
  dialog.MouseDown(box.left + 5, box.top + 5);
  dialog.KeyDown(0x26);
  dialog.KeyDown(0x1B);
  EXPECT_EQ(dialog.OpenList(), 0);
  EXPECT_EQ(data.CurrentSound(), 15);
  // Return on an open list chooses its marked line, not OK.
  dialog.MouseDown(box.left + 5, box.top + 5);
  dialog.KeyDown(0x26);
  dialog.KeyDown(0x0D);
  EXPECT_EQ(data.CurrentSound(), 14);
  EXPECT_FALSE(dialog.Ended());
  // The mode list opens above its box where the room is.
  const PixelRect modes = SetupDropListRect(kSetupModes, 10);
  EXPECT_EQ(modes.bottom, SetupControlRect(kSetupModes).top);
  EXPECT_EQ(SetupVisibleItems(kSetupModes, 10), 10);
}

TEST_F(SetupDialogTest, TheRunnerSavesBeforeTheDialogAndOnlyOkSavesTheChoices) {
  struct Case {
    const char* name;
    int32_t endCommand;  // 0: the close box
    SetupOutcome outcome;
    int32_t flags;
    bool choicesSaved;
  };
  const std::vector<Case> cases = {
      {"OK", kSetupOk, SetupOutcome::kShown, 1, true},
      {"Cancel", kSetupCancel, SetupOutcome::kCancelled, 0, false},
      {"close box", 0, SetupOutcome::kShown, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    const std::string sample = apptest::ReadFile(folder_ / "Database/Local.bdb");
    std::string whileOpen;
    SetupRunOptions options;
    options.environment = FakeEnvironment({kCardA}, {"Out"});
    options.present = [&](SetupDialog& dialog) {
      whileOpen = apptest::ReadFile(folder_ / "Database/Local.bdb");
      dialog.Command(kSetupModes, kListSelectionOk, 2);
      if (c.endCommand != 0) {
        dialog.Command(c.endCommand, kButtonClicked);
      } else {
        dialog.Close();
      }
    };
    SetupOutcome outcome = SetupOutcome::kNotShown;
    EXPECT_EQ(RunSetupDialog(nullptr, nullptr, 0, &options, &outcome), 1);
    EXPECT_EQ(outcome, c.outcome);
    // Before the dialog the file took the fresh device tables and both flags 0.
    EXPECT_NE(whileOpen, sample);
    SettingsFile file;
    ASSERT_TRUE(file.Loaded());
    EXPECT_EQ(file.Int("Options.bInit_SoundDevice"), c.flags);
    EXPECT_EQ(file.Int("Options.bInit_GraphicDevice"), c.flags);
    EXPECT_EQ(file.Text("VideoDevice.Name"), "Card A");
    EXPECT_EQ(file.Int("Options.fkIDVideoMode.VideoMode.Value"), c.choicesSaved ? 8 : 4);
    if (!c.choicesSaved) {
      EXPECT_EQ(apptest::ReadFile(folder_ / "Database/Local.bdb"), whileOpen);
    }
  }
}

TEST_F(SetupDialogTest, WithoutANeedTheRunnerShowsNothingAndWritesNothing) {
  const std::string sample = apptest::ReadFile(folder_ / "Database/Local.bdb");
  SetupRunOptions options;
  // No adapter and the sample's default sound device: nothing changed.
  options.environment = FakeEnvironment({}, {"Out"});
  bool presented = false;
  options.present = [&](SetupDialog&) { presented = true; };
  SetupOutcome outcome = SetupOutcome::kShown;
  EXPECT_EQ(RunSetupDialog(nullptr, nullptr, 0, &options, &outcome), 0);
  EXPECT_EQ(outcome, SetupOutcome::kNotShown);
  EXPECT_FALSE(presented);
  EXPECT_EQ(apptest::ReadFile(folder_ / "Database/Local.bdb"), sample);
  // Forced, the same machine shows the dialog.
  EXPECT_EQ(RunSetupDialog(nullptr, nullptr, 1, &options, &outcome), 1);
  EXPECT_TRUE(presented);
}

class SetupWindowTest : public SetupDialogTest {
protected:
  void SetUp() override {
    SetupDialogTest::SetUp();
    apptest::UseHeadlessDrivers();
  }
  static void Click(const platform::SdlWindow& window, int32_t x, int32_t y) {
    const int64_t at = platform::MakeLParam(x, y);
    platform::PostWindowMessage({window.Id(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at});
    platform::PostWindowMessage({window.Id(), platform::WM_LBUTTONUP, 0, at});
  }
  static std::vector<uint32_t> WindowPixels(const platform::SdlWindow& window) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(platform::ReadWindowPixels(window, &pixels, &w, &h));
    const PixelRect client = SetupClientRect();
    EXPECT_EQ(w, client.Width());
    EXPECT_EQ(h, client.Height());
    return pixels;
  }
  static std::vector<uint32_t> CanvasPixels(const PixelCanvas& canvas) {
    return std::vector<uint32_t>(canvas.Pixels(), canvas.Pixels() + size_t(canvas.Width()) * canvas.Height());
  }
};

TEST_F(SetupWindowTest, TheWindowShowsTheDialogAndAClickChoosesFromAList) {
  SetupData data(FakeEnvironment({kCardA, kCardB}, {"Out"}), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  ASSERT_TRUE(dialog.LoadFont((apptest::SourceDir() + "/data/fonts/MSSansSerif13").c_str(), 0));
  SetupDialogWindow window(dialog);
  ASSERT_TRUE(window.Create());
  const PixelRect client = SetupClientRect();
  EXPECT_EQ(client.Width(), 557);
  EXPECT_EQ(client.Height(), 310);
  std::vector<uint32_t> shown = WindowPixels(window.Window());
  EXPECT_EQ(shown, CanvasPixels(window.Canvas()));

  const PixelCanvas& canvas = window.Canvas();
  const PixelRect ok = SetupControlRect(kSetupOk);
  const PixelRect modes = SetupControlRect(kSetupModes);
  EXPECT_EQ(canvas.At(5, 5), 0xFFC0C0C0u);                 // the dialog's face
  EXPECT_EQ(canvas.At(ok.left, ok.top + 5), 0xFF000000u);  // the default button's frame
  EXPECT_EQ(canvas.At(modes.left + 3, modes.top + 3), 0xFFFFFFFFu);  // the mode list's field
  // Text is drawn in the OK button and in the mode list's field.
  const auto darkPixels = [&canvas](const PixelRect& r) {
    int32_t dark = 0;
    for (int32_t y = r.top + 3; y < r.bottom - 3; ++y)
      for (int32_t x = r.left + 3; x < r.right - kDropArrowWidth - 3; ++x) dark += (canvas.At(x, y) & 0xFFFFFFu) < 0x606060u ? 1 : 0;  // anti-aliased ink
    return dark;
  };
  EXPECT_GT(darkPixels(ok), 10);
  EXPECT_GT(darkPixels(modes), 40);

  // A click on the mode list opens it over the dialog.
  Click(window.Window(), modes.left + 10, modes.top + 8);
  ASSERT_TRUE(window.RunTurn(0));
  EXPECT_EQ(dialog.OpenList(), kSetupModes);
  const PixelRect line = dialog.ItemRect(kSetupModes, 0);
  ASSERT_GT(line.Width(), 0);
  std::vector<uint32_t> open = WindowPixels(window.Window());
  EXPECT_NE(open, shown);
  EXPECT_EQ(open, CanvasPixels(window.Canvas()));
  EXPECT_EQ(window.Canvas().At(line.right - 3, line.top + 1), 0xFFFFFFFFu);  // an unmarked line

  // A click on its first line chooses 640 x 480 in 16 bits and closes it.
  Click(window.Window(), line.left + 6, line.top + 5);
  ASSERT_TRUE(window.RunTurn(0));
  EXPECT_EQ(dialog.OpenList(), 0);
  EXPECT_EQ(data.CurrentMode(), 0);
  EXPECT_EQ(data.GetDatabase()->GetIntData("Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 0), 1);
  EXPECT_EQ(WindowPixels(window.Window()), CanvasPixels(window.Canvas()));
  EXPECT_NE(CanvasPixels(window.Canvas()), open);

  // The close box ends the dialog without saving.
  platform::PostWindowMessage({window.Window().Id(), platform::WM_CLOSE, 0, 0});
  EXPECT_FALSE(window.RunTurn(0));
  EXPECT_EQ(dialog.GetEnding(), SetupDialog::Ending::kClosed);
  window.Destroy();
}

TEST_F(SetupWindowTest, ABoundedModalRunEndsAsTheCloseBox) {
  SetupData data(FakeEnvironment({kCardA}, {"Out"}), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  SetupDialogWindow window(dialog);
  apptest::LogLines log;
  SetLogMask(0xFFFFFFFFu);
  ASSERT_TRUE(window.RunModal({3, 0.0}));
  EXPECT_EQ(dialog.GetEnding(), SetupDialog::Ending::kClosed);
  EXPECT_TRUE(log.Has("the run's limit closes the setup dialog"));
  EXPECT_FALSE(window.Window().Exists());
}

// Tests run on the offscreen driver, where nobody can answer the dialog: an
// unbounded run must not wait for ever.
TEST_F(SetupWindowTest, AnUnboundedRunWithNoDisplayClosesAtOnce) {
  SetupData data(FakeEnvironment({kCardA}, {"Out"}), 1);
  ASSERT_EQ(data.Enumerate(), 1);
  SetupDialog dialog(data);
  SetupDialogWindow window(dialog);
  apptest::LogLines log;
  SetLogMask(0xFFFFFFFFu);
  ASSERT_TRUE(window.RunModal({0, 0.0}));
  EXPECT_EQ(dialog.GetEnding(), SetupDialog::Ending::kClosed);
  EXPECT_TRUE(log.Has("no display to answer the setup dialog"));
}

TEST_F(SetupWindowTest, TheMachinesOwnDevicesFillTheTables) {
  SKIP_WITHOUT_OPENGL();
  SetupData data(DefaultSetupEnvironment(), 0);
  // The sample names a display device that is not this machine's.
  ASSERT_EQ(data.Enumerate(), 1);
  ASSERT_GE(data.VideoCount(), 1);
  const std::string info = data.GetDeviceInfo(0);
  EXPECT_TRUE(info == "DX8 HAL" || info == "DX8 TnL HAL") << info;
  EXPECT_EQ(data.CurrentDevice(), 0);
  ASSERT_GT(data.ModeCount(), 0);
  Database& d = *data.GetDatabase();
  EXPECT_EQ(d.GetStringData("VideoDevice.Info", ROW_INDEX, 0), info);
  EXPECT_EQ(d.GetStringData("VideoDevice.Name", ROW_INDEX, 0), std::string(data.GetDeviceName(0)));
  EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode", ROW_INDEX, 0), data.GetModeKey(data.CurrentMode()));
  EXPECT_EQ(d.GetIntData("Options.bInit_GraphicDevice", ROW_INDEX, 0), 0);
  // OpenAL's null driver gives at least its one output.
  ASSERT_GE(data.SoundCount(), 1);
  EXPECT_EQ(d.GetTableByName("SoundDevice")->GetNumRows(), data.SoundCount());
  EXPECT_EQ(data.CurrentSound(), 0);
}

}  // namespace
