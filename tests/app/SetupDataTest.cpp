// The setup's work on the local settings, driven without a window: the
// device tables rebuilt from made-up adapters and sound devices, the
// defaults chosen, the decision to show the dialog, the language and the
// connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "SetupTestSupport.h"
#include "app/SetupData.h"
#include "app/SetupDialog.h"
#include "app/SetupLanguage.h"

using apptest::GameFolder;
using apptest::LogLines;
using setuptest::FakeAdapter;
using setuptest::FakeEnvironment;
using setuptest::SettingsFile;

namespace {

// Twelve low bits set; the case that uses this card lists only ten labels for it, so two of the
// bits yield no offered mode.
constexpr uint32_t kEveryMode = 0xFFF;  // 1280 x 1024 (0x300) included: never offered

// Each test starts from a fresh copy of the sample settings in the fixture's game folder;
// table-driven tests copy it again for each case, so no case depends on the one before.
class SetupDataTest : public testing::Test {
protected:
  void SetUp() override {
    // Both checks are fatal, so no test runs against a missing folder or settings file.
    ASSERT_FALSE(folder_.path.empty());
    ASSERT_TRUE(folder_.CopySampleSettings());
  }
  // Collects the offered mode names in list order so a case can compare the whole list at once;
  // its length is ModeCount, which counts only the current device's modes, not every VideoMode
  // row.
  std::vector<std::string> ModeLabels(SetupData& data) {
    std::vector<std::string> labels;
    for (int32_t i = 0; i < data.ModeCount(); ++i) labels.push_back(data.GetModeName(i));
    return labels;
  }
  GameFolder folder_;
};

TEST_F(SetupDataTest, DeviceTablesAreRebuiltFromWhatTheMachineHas) {
  // A device or sound of -1 means nothing is current; graphicFlag is read from memory after
  // enumerating, not from the file.
  struct Case {
    const char* name;
    std::vector<FakeAdapter> adapters;
    std::vector<std::string> sounds;
    int32_t videoRows;  // VideoDevice rows afterwards
    int32_t modeRows;
    int32_t device;     // current device
    std::vector<std::string> modes;
    int32_t mode;       // chosen entry
    int32_t soundRows;
    int32_t sound;
    int32_t graphicFlag;  // Options.bInit_GraphicDevice in memory
  };
  // Bit 0x2 alone gives the single label 640x480 in 32 bits; the card with no bits is stored as a
  // device row but is never made current.
  const FakeAdapter oneMode{"Card A", "DX8 TnL HAL", 1, 0x2};
  const FakeAdapter unusable{"Card B", "DX8 HAL", 2, 0};
  const FakeAdapter full{"Card C", "DX8 TnL HAL", 3, kEveryMode};
  // Worked case for several adapters: 11 mode rows are Card C's 10 plus Card A's 1, with none from
  // Card B; device 1 is Card C, the first with modes; mode 2 is 800x600 in 16 bits. The graphic
  // flag stays at the sample's 1 only when no adapter is found, and every other case leaves it 0.
  const std::vector<Case> cases = {
      // The sample keeps its one device row and ten mode rows when nothing is found.
      {"no display adapter", {}, {"Out"}, 1, 10, -1, {}, 0, 1, 0, 1},
      {"one adapter with one mode", {oneMode}, {"Out"}, 1, 1, 0, {"640x480 - 32 Bits"}, 0, 1, 0, 0},
      {"several adapters, the first unusable",
       {unusable, full, oneMode},
       {"Out", "Headphones"},
       3,
       11,
       1,
       {"640x480 - 16 Bits", "640x480 - 32 Bits", "800x600 - 16 Bits", "800x600 - 32 Bits", "1024x768 - 16 Bits",
        "1024x768 - 32 Bits", "1280x960 - 16 Bits", "1280x960 - 32 Bits", "1600x1200 - 16 Bits",
        "1600x1200 - 32 Bits"},
       2,
       2,
       0,
       0},
      {"no sound device", {oneMode}, {}, 1, 1, 0, {"640x480 - 32 Bits"}, 0, 1, -1, 0},
      {"no usable adapter", {unusable}, {"Out"}, 1, 0, -1, {}, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sample is copied again so each case starts from the same tables, whatever order the
    // cases run in.
    ASSERT_TRUE(folder_.CopySampleSettings());
    // The second argument is the forced flag; with 0, Enumerate's result depends only on what it
    // finds.
    SetupData data(FakeEnvironment(c.adapters, c.sounds), 0);
    ASSERT_TRUE(data.Loaded());
    data.Enumerate();
    Database& d = *data.GetDatabase();
    EXPECT_EQ(d.GetTableByName("VideoDevice")->GetNumRows(), c.videoRows);
    EXPECT_EQ(d.GetTableByName("VideoMode")->GetNumRows(), c.modeRows);
    EXPECT_EQ(d.GetTableByName("SoundDevice")->GetNumRows(), c.soundRows);
    EXPECT_EQ(data.CurrentDevice(), c.device);
    EXPECT_EQ(ModeLabels(data), c.modes);
    EXPECT_EQ(data.CurrentMode(), c.mode);
    EXPECT_EQ(data.CurrentSound(), c.sound);
    EXPECT_EQ(d.GetIntData("Options.bInit_GraphicDevice", ROW_INDEX, 0), c.graphicFlag);
    // Options refers to the chosen mode by key, so its value must equal the key at the current
    // mode position.
    if (!c.modes.empty()) {
      // The chosen mode is the one Options names, and it belongs to the chosen device.
      EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode", ROW_INDEX, 0), data.GetModeKey(c.mode));
      // The path follows the keys from the Options row to the mode row and on to its device row,
      // so the chosen mode must belong to the current device.
      EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.Index", ROW_INDEX, 0),
                c.device);
    } else if (!c.adapters.empty()) {
      // With adapters but no offered mode, the mode reference is cleared to 0 instead of keeping
      // the sample's.
      EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode", ROW_INDEX, 0), 0);
    }
    if (c.sound >= 0) {
      EXPECT_EQ(d.GetStringData("Options.fkIDSoundDevice.SoundDevice.Name", ROW_INDEX, 0), c.sounds[size_t(c.sound)]);
    } else {
      // With no sound device found, the table keeps one row at position 0 named Default output,
      // while CurrentSound reports -1.
      EXPECT_EQ(d.GetStringData("SoundDevice.Name", ROW_INDEX, 0), std::string("Default output"));
    }
  }
}

TEST_F(SetupDataTest, TheRowsDescribeEveryAdapterAndOnlyTheChosenOnesModesHaveAPlace) {
  // Bits 0x1 and 0x4 become rows 0 and 1; 0x100 yields no row.
  FakeAdapter first{"Card A", "DX8 HAL", 7, 0x1 | 0x4 | 0x100};  // 1280 x 1024 is not offered
  // The fifth field 0x2 makes this card's SurfaceFormat 16, while the first card, which has no
  // such field, gets 32.
  FakeAdapter second{"Card B", "DX8 TnL HAL", 9, 0x8 | 0x800, 0x2};
  SetupData data(FakeEnvironment({first, second}, {"Out"}), 0);
  data.Enumerate();
  Database& d = *data.GetDatabase();
  ASSERT_EQ(d.GetTableByName("VideoDevice")->GetNumRows(), 2);
  EXPECT_EQ(d.GetStringData("VideoDevice.Name", ROW_INDEX, 1), std::string("Card B"));
  EXPECT_EQ(d.GetStringData("VideoDevice.Info", ROW_INDEX, 1), std::string("DX8 TnL HAL"));
  EXPECT_EQ(d.GetIntData("VideoDevice.Index", ROW_INDEX, 1), 1);
  EXPECT_EQ(d.GetIntData("VideoDevice.SurfaceFormat", ROW_INDEX, 0), 32);
  EXPECT_EQ(d.GetIntData("VideoDevice.SurfaceFormat", ROW_INDEX, 1), 16);
  // The identifier 9 lands in GUID1; the words are stored as signed 32-bit ints, so the high-bit
  // value in GUID4 is compared through a cast.
  EXPECT_EQ(d.GetIntData("VideoDevice.GUID1", ROW_INDEX, 1), 9);
  EXPECT_EQ(d.GetIntData("VideoDevice.GUID4", ROW_INDEX, 1), static_cast<int32_t>(0x80000000u));

  struct Row {
    int32_t device, value, width, height, depth, index;
  };
  // Value holds the single mode bit (0x800 is 2048 for 1600x1200 in 32 bits); the second card's
  // rows are stored with Index -1, meaning they have no place in the current list.
  const std::vector<Row> expected = {
      {0, 1, 640, 480, 16, 0}, {0, 4, 800, 600, 16, 1}, {1, 8, 800, 600, 32, -1}, {1, 2048, 1600, 1200, 32, -1}};
  ASSERT_EQ(d.GetTableByName("VideoMode")->GetNumRows(), 4);
  for (int32_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const Row& e = expected[size_t(r)];
    EXPECT_EQ(d.GetIntData("VideoMode.fkIDVideoDevice.VideoDevice.Index", ROW_INDEX, r), e.device);
    EXPECT_EQ(d.GetIntData("VideoMode.Value", ROW_INDEX, r), e.value);
    EXPECT_EQ(d.GetIntData("VideoMode.Width", ROW_INDEX, r), e.width);
    EXPECT_EQ(d.GetIntData("VideoMode.Height", ROW_INDEX, r), e.height);
    EXPECT_EQ(d.GetIntData("VideoMode.ColorDepth", ROW_INDEX, r), e.depth);
    EXPECT_EQ(d.GetIntData("VideoMode.Index", ROW_INDEX, r), e.index);
  }
  // 800 x 600 in 16 bits is preselected on a first start.
  EXPECT_EQ(d.GetIntData("Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 0), 4);
}

TEST_F(SetupDataTest, TheDialogShowsWhenForcedAFlagIsZeroOrTheDisplayDeviceChanged) {
  const FakeAdapter card{"Card A", "DX8 TnL HAL", 5, kEveryMode};
  // AdapterWords gives the four identifier words the fake card with identifier 5 reports, so each
  // case can write a matching or a differing identity into the settings.
  int32_t words[4];
  setuptest::AdapterWords(5, words);
  // needed is Enumerate's result, where 1 means the dialog must show; wantedBit is the bit of the
  // mode left current.
  struct Case {
    const char* name;
    const char* info;  // Info of the settings' chosen device row
    int32_t guid1;
    int32_t soundFlag, graphicFlag, forced;
    int32_t needed;
    bool found;
    int32_t wantedBit;  // the mode chosen
  };
  // A device counts as found only when Info and all four words match and both flags are 1; then
  // the stored mode (bit 8) is kept. A crash, where both flags are 0, or a changed identity falls
  // back to bit 4. A sound flag of 0 alone still needs the dialog but keeps the device and its
  // mode.
  const std::vector<Case> cases = {
      {"same device, clean exit", "DX8 TnL HAL", words[0], 1, 1, 0, 0, true, 8},
      {"same device, forced", "DX8 TnL HAL", words[0], 1, 1, 1, 1, true, 8},
      {"same device after a crash", "DX8 TnL HAL", words[0], 0, 0, 0, 1, false, 4},
      {"sound flag 0", "DX8 TnL HAL", words[0], 0, 1, 0, 1, true, 8},
      {"new card: other identifier", "DX8 TnL HAL", 6, 1, 1, 0, 1, false, 4},
      {"new card: other device name", "DX8 HAL", words[0], 1, 1, 0, 1, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    setuptest::EditSettings([&](Database& d) {
      // The sample chooses VideoMode key 4 (800 x 600, 32 bits) of device key 1.
      d.SetStringData("VideoDevice.Info", ROW_KEY, 1, c.info);
      d.SetIntData("VideoDevice.GUID1", ROW_KEY, 1, c.guid1);
      // Words 2 to 4 always come from the card, so in the other-identifier case only GUID1
      // differs.
      for (int32_t w = 1; w < 4; ++w) {
        const std::string path = "VideoDevice.GUID" + std::to_string(w + 1);
        d.SetIntData(path.c_str(), ROW_KEY, 1, words[w]);
      }
      d.SetIntData("Options.bInit_SoundDevice", ROW_INDEX, 0, c.soundFlag);
      d.SetIntData("Options.bInit_GraphicDevice", ROW_INDEX, 0, c.graphicFlag);
    });
    // The file is read before the SetupData exists, to prove afterwards that nothing was written.
    const std::string before = apptest::ReadFile(folder_ / "Database/Local.bdb");
    {
      // The block scope destroys the SetupData before the file is read again, so neither
      // enumerating nor destruction may save.
      SetupData data(FakeEnvironment({card}, {"Out"}), c.forced);
      EXPECT_EQ(data.Enumerate(), c.needed);
      EXPECT_EQ(data.PreviousDeviceFound(), c.found);
      EXPECT_EQ(data.GetModeBit(data.CurrentMode()), c.wantedBit);
      // With a single adapter the current device is 0 whether or not it matched the settings.
      EXPECT_EQ(data.CurrentDevice(), 0);
    }
    // Enumerating writes nothing to the file.
    EXPECT_EQ(apptest::ReadFile(folder_ / "Database/Local.bdb"), before);
  }
}

TEST_F(SetupDataTest, TheDirectX7BuildChoosesANewDeviceByItsName) {
  struct Case {
    std::vector<const char*> names;
    int32_t device;
  };
  // With the version set to 1: the first DX7 TnL HAL beats a plain HAL; with only plain HALs,
  // position 2 is taken over 0; with neither name present, device 0.
  const std::vector<Case> cases = {
      {{"DX7 HAL", "DX7 TnL HAL", "DX7 TnL HAL"}, 1},
      {{"DX7 HAL", "Software Renderer", "DX7 HAL"}, 2},
      {{"Software Renderer", "Software Renderer"}, 0},
  };
  for (const Case& c : cases) {
    // The cases have no names, so the expected device index serves as the trace label.
    SCOPED_TRACE(c.device);
    std::vector<FakeAdapter> adapters;
    for (size_t i = 0; i < c.names.size(); ++i)
      adapters.push_back(FakeAdapter{"Card", c.names[i], uint8_t(i + 1), 0x5});
    SetupEnvironment environment = FakeEnvironment(adapters, {"Out"});
    // Version 1 selects the DirectX 7 path; DxVersion reports it and the dialog's text names it.
    environment.dxVersion = 1;
    SetupData data(environment, 0);
    // The sample's stored device never matches these fakes, so the dialog is always needed here.
    ASSERT_EQ(data.Enumerate(), 1);
    EXPECT_EQ(data.DxVersion(), 1);
    EXPECT_EQ(data.CurrentDevice(), c.device);
    SetupDialog dialog(data);
    dialog.InitDialog();
    EXPECT_STREQ(dialog.ControlText(kSetupDirectXText), "DirectX 7");
  }
}

TEST_F(SetupDataTest, TheSoundDeviceChosenBeforeIsFoundByItsIdentifier) {
  // Speakers appears twice so that a stored identifier matching both shows which row wins.
  const std::vector<std::string> sounds = {"Default", "Speakers", "Headphones", "Speakers"};
  struct Case {
    const char* name;
    const char* chosen;  // the settings' sound device row (null: none chosen)
    int32_t flag;
    int32_t current;
  };
  // A match takes the last row with that identifier (3, not 1); an unknown identifier, a sound
  // flag of 0 or no stored choice all give position 0.
  const std::vector<Case> cases = {
      {"found after a clean exit", "Headphones", 1, 2},
      {"the last of two matches", "Speakers", 1, 3},
      {"gone", "USB", 1, 0},
      {"after a crash the first device", "Headphones", 0, 0},
      {"none chosen: the default device", nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    setuptest::EditSettings([&](Database& d) {
      int32_t words[4] = {};
      // SoundWords gives the words the fake environment reports for a named device, so the stored
      // row can be made to match one of the rebuilt rows.
      if (c.chosen != nullptr) setuptest::SoundWords(c.chosen, words);
      for (int32_t w = 0; w < 4; ++w) {
        const std::string path = "SoundDevice.GUID" + std::to_string(w + 1);
        d.SetIntData(path.c_str(), ROW_KEY, 1, words[w]);
      }
      // With no choice, the Options reference is cleared as well as the identifier.
      d.SetIntData("Options.fkIDSoundDevice", ROW_INDEX, 0, c.chosen != nullptr ? 1 : 0);
      d.SetIntData("Options.bInit_SoundDevice", ROW_INDEX, 0, c.flag);
    });
    // No adapters are given, so only the sound table and its choice are under test.
    SetupData data(FakeEnvironment({}, sounds), 0);
    data.Enumerate();
    EXPECT_EQ(data.CurrentSound(), c.current);
    Database& d = *data.GetDatabase();
    ASSERT_EQ(d.GetTableByName("SoundDevice")->GetNumRows(), 4);
    // The row that Options references sits at CurrentSound's position, so the choice is written
    // into Options in memory.
    EXPECT_EQ(d.GetIntData("Options.fkIDSoundDevice.SoundDevice.Index", ROW_INDEX, 0), c.current);
    int32_t words[4];
    setuptest::SoundWords("Headphones", words);
    // The rows are rebuilt from the environment, so Headphones' words are at position 2 whatever
    // the case stored.
    EXPECT_EQ(d.GetIntData("SoundDevice.GUID1", ROW_INDEX, 2), words[0]);
    EXPECT_EQ(d.GetIntData("SoundDevice.GUID4", ROW_INDEX, 2), words[3]);
    EXPECT_EQ(d.GetIntData("SoundDevice.GUID1", ROW_INDEX, 0), 0);  // the default device
  }
}

TEST_F(SetupDataTest, TheChosenDeviceSetsTheDisplayQualityDefaults) {
  struct Case {
    // formats, features and target16 are the fake card's capability fields; the quality values are
    // what the presets should end up with.
    int32_t formats, features, target16;
    int32_t texDepth, texFilter, shadow;
  };
  // As the cases show: formats 0x2 alone give TexDepth 16, otherwise 32; feature bit 0x400000
  // gives TexFilter 3 and shadow 3; 0x8 without it gives filter 2 and shadow 1; neither gives 1
  // and 1.
  const std::vector<Case> cases = {
      {0x1, 0x400008, 1, 32, 3, 3},
      {0x1, 0x8, 0, 32, 2, 1},
      {0x2, 0x0, 0, 16, 1, 1},
      {0x3, 0x400000, 1, 32, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    ASSERT_TRUE(folder_.CopySampleSettings());
    // Mode bit 0x4 gives the card one usable mode; there are no sound devices.
    FakeAdapter card{"Card", "DX8 HAL", 1, 0x4, c.formats, c.features, c.target16};
    SetupData data(FakeEnvironment({card}, {}), 0);
    data.Enumerate();
    Database& d = *data.GetDatabase();
    // Only the presets with keys 5 and 6 take the values derived from the device; the checks after
    // the loop confirm that keys 4 and 1 keep the sample's.
    for (int32_t key : {5, 6}) {
      EXPECT_EQ(d.GetIntData("ConfigVideo.TexDepth", ROW_KEY, key), c.texDepth);
      EXPECT_EQ(d.GetIntData("ConfigVideo.TexFilter", ROW_KEY, key), c.texFilter);
      EXPECT_EQ(d.GetIntData("ConfigVideo.LOD_Shadow", ROW_KEY, key), c.shadow);
    }
    // The other presets are the data's.
    EXPECT_EQ(d.GetIntData("ConfigVideo.TexFilter", ROW_KEY, 4), 3);
    EXPECT_EQ(d.GetIntData("ConfigVideo.TexDepth", ROW_KEY, 1), 16);
  }
}

// Nine languages in the order the setup's defaults expect.
void WriteNineLanguages(Database& d) {
  static const char* const kNames[9] = {"Francais", "Deutsch", "British", "American", "Dutch",
                                         "Italien",  "Espagnol", "Russe",  "Australian"};
  // All rows are dropped and the database updated before adding, so AddRow(i + 1) gives keys 1 to
  // 9 in this order: French at position 0, Australian at 8.
  TableBase* t = d.GetTableByName("Language");
  t->DeleteAllRows();
  d.Update();
  for (int32_t i = 0; i < 9; ++i) {
    const int32_t row = t->AddRow(i + 1);
    d.SetStringData("Language.SetupName", ROW_INDEX, row, kNames[i]);
    d.SetStringData("Language.Name", ROW_INDEX, row, kNames[i]);
  }
}

// The stored key is tried first, then the user's locale, then position 0.
TEST_F(SetupDataTest, TheLanguageIsTheStoredOneElseTheUsersElseTheFirst) {
  struct Case {
    const char* name;
    bool nineRows;
    int32_t stored;
    uint32_t user;
    int32_t current;
  };
  // Stored key 5 gives position 4, since position is key minus one. A stored 0 or a key past the
  // list (12 of 9) falls to the user's locale, and locales without their own row (Canadian,
  // Japanese, neutral) take the British row, 2. With the sample's two rows, key 2 gives 1, and a
  // user row that is missing gives 0.
  const std::vector<Case> cases = {
      {"stored", true, 5, 0x0407, 4},
      {"French user", true, 0, 0x040C, 0},
      {"German user", true, 0, 0x0C07, 1},
      {"British user", true, 0, 0x0809, 2},
      {"American user", true, 0, 0x0409, 3},
      {"Australian user", true, 0, 0x0C09, 8},
      {"Canadian user", true, 0, 0x1009, 2},
      {"Dutch user", true, 0, 0x0413, 4},
      {"Italian user", true, 0, 0x0410, 5},
      {"Spanish user", true, 0, 0x0C0A, 6},
      {"Russian user", true, 0, 0x0419, 7},
      {"Japanese user", true, 0, 0x0411, 2},
      {"neutral locale", true, 0, 0, 2},
      {"stored key past the list: the user's", true, 12, 0x0410, 5},
      {"two rows, the sample's choice", false, 2, 0x0409, 1},
      {"two rows, the user's row missing: the first", false, 0, 0x0409, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    setuptest::EditSettings([&](Database& d) {
      if (c.nineRows) WriteNineLanguages(d);
      d.SetIntData("Options.fkIDLanguage", ROW_INDEX, 0, c.stored);
      // A sound flag of 0 makes Enumerate return 1 in every case, so the language logic runs the
      // same way throughout.
      d.SetIntData("Options.bInit_SoundDevice", ROW_INDEX, 0, 0);
    });
    // The third argument is the user's language ID, as LanguageIdOfLocale produces.
    SetupData data(FakeEnvironment({}, {}, c.user), 0);
    ASSERT_EQ(data.Enumerate(), 1);
    EXPECT_EQ(data.CurrentLanguage(), c.current);
    EXPECT_EQ(data.LanguageCount(), c.nineRows ? 9 : 2);
    // The chosen position is written back to Options as a key, position plus one.
    EXPECT_EQ(data.GetDatabase()->GetIntData("Options.fkIDLanguage", ROW_INDEX, 0), c.current + 1);
  }
}

TEST_F(SetupDataTest, ALongLanguageListOffersItsFirstTen) {
  setuptest::EditSettings([](Database& d) {
    TableBase* t = d.GetTableByName("Language");
    // Ten rows are added to the sample's two, twelve in all, of which only ten are offered.
    for (int32_t i = 0; i < 10; ++i) {
      const int32_t row = t->AddRow(0);
      const std::string name = "Extra" + std::to_string(i);
      d.SetStringData("Language.SetupName", ROW_INDEX, row, name.c_str());
    }
    // A graphic flag of 0 makes the dialog needed, so Enumerate returns 1.
    d.SetIntData("Options.bInit_GraphicDevice", ROW_INDEX, 0, 0);
  });
  LogLines log;
  SetLogMask(0xFFFFFFFFu);
  SetupData data(FakeEnvironment({}, {}), 0);
  ASSERT_EQ(data.Enumerate(), 1);
  EXPECT_EQ(data.LanguageCount(), 10);
  // Position 9 is Extra7 because the sample's two rows come first: 2 sample rows plus Extra0 to
  // Extra7.
  EXPECT_STREQ(data.GetLanguageName(9), "Extra7");
  // A position past the offered ten gives null, not the eleventh row.
  EXPECT_EQ(data.GetLanguageName(10), nullptr);
  EXPECT_TRUE(log.Has("the settings list 12 languages; the setup offers the first 10"));
}

TEST_F(SetupDataTest, TheConnectionIsTheStoredOneElseTheFirst) {
  struct Case {
    const char* name;
    int32_t stored;
    bool emptyTable;
    int32_t current;
    int32_t storedAfter;
  };
  // Stored key 3 gives position 2, LAN. An unknown key or 0 gives position 0 and rewrites the key
  // as 1. With no rows the current connection is -1 and the stored key is left as it was.
  const std::vector<Case> cases = {
      {"stored", 3, false, 2, 3},
      {"unknown", 99, false, 0, 1},
      {"none", 0, false, 0, 1},
      {"no connection rows", 2, true, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    setuptest::EditSettings([&](Database& d) {
      if (c.emptyTable) {
        d.GetTableByName("NetConnection")->DeleteAllRows();
        d.Update();
      }
      d.SetIntData("Options.fkIDNetConnection", ROW_INDEX, 0, c.stored);
    });
    // Forced with 1, so Enumerate returns 1 whatever it finds.
    SetupData data(FakeEnvironment({}, {}), 1);
    ASSERT_EQ(data.Enumerate(), 1);
    EXPECT_EQ(data.CurrentConnection(), c.current);
    EXPECT_EQ(data.GetDatabase()->GetIntData("Options.fkIDNetConnection", ROW_INDEX, 0), c.storedAfter);
    if (c.current >= 0) {
      // In the sample, position 0 is Modem 56K and position 2 is LAN.
      EXPECT_STREQ(data.GetConnectionName(c.current), c.current == 2 ? "LAN" : "Modem 56K");
    }
  }
}

TEST_F(SetupDataTest, SettingsThatDoNotLoadAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"missing", [this] { std::filesystem::remove(folder_ / "Database/Local.bdb"); }, "did not load"},
      {"damaged", [this] { apptest::WriteFile(folder_ / "Database/Local.bdb", "not a database"); }, "did not load"},
      {"without a table",
       [this] {
         // Renaming the table is enough to fail the load with the missing-table line.
         setuptest::EditSettings([](Database& d) { d.GetTableByName("SoundDevice")->SetName("Sounds"); });
       },
       "have no table SoundDevice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(folder_.CopySampleSettings());
    c.spoil();
    // The missing case deletes the file, so its contents are compared only when it exists.
    const bool existed = std::filesystem::exists(folder_ / "Database/Local.bdb");
    const std::string before = existed ? apptest::ReadFile(folder_ / "Database/Local.bdb") : "";
    LogLines log;
    SetLogMask(0xFFFFFFFFu);
    // Even forced and with a usable adapter, a failed load must neither ask for the dialog nor
    // write.
    SetupData data(FakeEnvironment({FakeAdapter{"Card", "DX8 HAL", 1, 0x4}}, {"Out"}), 1);
    EXPECT_FALSE(data.Loaded());
    EXPECT_EQ(data.Enumerate(), 0);
    EXPECT_FALSE(data.Save());
    EXPECT_TRUE(log.Has(c.line)) << log.text;
    // A missing file must not be created by Save or by destruction.
    EXPECT_EQ(std::filesystem::exists(folder_ / "Database/Local.bdb"), existed);
    if (existed) {
      EXPECT_EQ(apptest::ReadFile(folder_ / "Database/Local.bdb"), before);
    }
  }
}

TEST(SetupLanguageTest, LocalesGiveTheLanguageWithTheEnglishCountry) {
  struct Case {
    const char* locale;
    uint32_t id;
  };
  // An English locale maps its country to a variant: GB, AU and CA have their own IDs, while an
  // unknown or three-letter country falls back to the US one. Other languages take one ID whatever
  // the country (de_AT gives 0x0407), and C, POSIX and empty give 0.
  const Case cases[] = {
      {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"en_AU", 0x0C09},       {"en_CA.utf8", 0x1009},
      {"en", 0x0409},          {"en_XX", 0x0409},       {"en_GBR", 0x0409},     {"fr_FR.UTF-8", 0x040C},
      {"de_AT@euro", 0x0407},  {"C", 0},                {"POSIX", 0},           {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
  // LanguageRowOfId maps an ID to a position in the nine-language order used by
  // WriteNineLanguages: Australian 8, British 2, American 3.
  EXPECT_EQ(LanguageRowOfId(LanguageIdOfLocale("en_AU.UTF-8")), 8);
  EXPECT_EQ(LanguageRowOfId(LanguageIdOfLocale("en_GB.UTF-8")), 2);
  EXPECT_EQ(LanguageRowOfId(LanguageIdOfLocale("en_US.UTF-8")), 3);
}

}  // namespace
