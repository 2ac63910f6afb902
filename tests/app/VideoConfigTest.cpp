// The screen mode and device read from the local settings.
#include <gtest/gtest.h>

#include "app/VideoConfig.h"
#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/Table.h"
#include "render/RecordingGraphic.h"
#include "tests/app/AppTestSupport.h"

namespace {

// A table of int columns, the key first, with column ids in order.
Table* IntTable(Database& db, const char* name, int32_t id, std::initializer_list<const char*> columns) {
  // AddTable may give no table, so this returns null and the callers assert on it. Each column is
  // an int whose id equals its position, and the largest column id is set to the column count.
  Table* table = db.AddTable(name, id);
  if (table == nullptr) return nullptr;
  const int32_t n = static_cast<int32_t>(columns.size());
  table->CreateColumns(n);
  table->SetMaxColumnId(n);
  int32_t i = 0;
  for (const char* c : columns) {
    table->SetColumnName(i, c);
    table->SetColumnType(i, COLUMN_INT);
    table->SetColumnId(i, i);
    ++i;
  }
  return table;
}

// Each listed bit names one mode: odd powers of two give 16 bits and even ones 32 bits. 256 and
// 512 are not modes. The viewport always follows the mode from the origin.
TEST(VideoConfigTest, ModeBitsGiveTheScreenSizeAndDepth) {
  struct Case {
    int32_t bits, width, height, depth;
  };
  const Case cases[] = {
      {1, 640, 480, 16},       {2, 640, 480, 32},       {4, 800, 600, 16},   {8, 800, 600, 32},
      {16, 1024, 768, 16},     {32, 1024, 768, 32},     {64, 1280, 960, 16}, {128, 1280, 960, 32},
      {1024, 1600, 1200, 16},  {2048, 1600, 1200, 32},
  };
  for (const Case& c : cases) {
    VideoConfig v(nullptr);
    v.SetModeBits(c.bits);
    EXPECT_EQ(v.width, c.width) << c.bits;
    EXPECT_EQ(v.height, c.height) << c.bits;
    EXPECT_EQ(v.colourDepth, c.depth) << c.bits;
    EXPECT_EQ(v.screenViewport.x, 0u);
    EXPECT_EQ(v.screenViewport.y, 0u);
    EXPECT_EQ(v.screenViewport.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(v.screenViewport.height, static_cast<uint32_t>(c.height));
    // Without a frame the outer size is the mode's size.
    v.ComputeWindowSize();  // a popup window has no frame
    EXPECT_EQ(v.outerWidth, c.width);
    EXPECT_EQ(v.outerHeight, c.height);
  }
}

TEST(VideoConfigTest, UnknownModeBitsLeaveTheMode) {
  for (int32_t bits : {0, 3, 256, 512, -1, 4096}) {
    VideoConfig v(nullptr);
    // Mode 8 is set first, so a rejected value can be seen to keep 800 x 600 x 32 rather than
    // reset it. The rejected values include 3 (two bits), 256, 512, -1 and 4096.
    v.SetModeBits(8);
    v.SetModeBits(bits);
    EXPECT_EQ(v.width, 800) << bits;
    EXPECT_EQ(v.height, 600) << bits;
    EXPECT_EQ(v.colourDepth, 32) << bits;
  }
  VideoConfig fresh(nullptr);
  // A new config starts at 640 x 480, and a rejected value leaves that start unchanged.
  fresh.SetModeBits(256);  // 1280 x 1024 is not a mode the game knows
  EXPECT_EQ(fresh.width, 640);
  EXPECT_EQ(fresh.height, 480);
}

TEST(VideoConfigTest, TheSoundDeviceComesFromTheFirstOptionsRow) {
  Database db(nullptr);
  Table* options = IntTable(db, "Options", 1, {"Options_ID", "fkIDSoundDevice"});
  Table* devices = IntTable(db, "SoundDevice", 2, {"SoundDevice_ID", "GUID1", "GUID2", "GUID3", "GUID4"});
  ASSERT_NE(options, nullptr);
  ASSERT_NE(devices, nullptr);
  // The first row by position has key 7, and it points at device key 3, so a read by key 1 would
  // find device 2 instead.
  options->AddRow(7);  // the first row, whatever its key
  options->AddRow(1);
  devices->AddRow(2);
  devices->AddRow(3);
  // The second argument says how the third is read: 0 addresses the row by position, and 1 (below)
  // addresses it by key.
  db.SetIntData("Options.fkIDSoundDevice", 0, 0, 3);
  db.SetIntData("Options.fkIDSoundDevice", 0, 1, 2);
  db.SetIntData("SoundDevice.GUID1", 1, 3, 0x11223344);
  // Words are stored signed and read back unsigned, so -1 becomes 0xFFFFFFFF. GUID3, never set,
  // stays 0.
  db.SetIntData("SoundDevice.GUID2", 1, 3, -1);
  db.SetIntData("SoundDevice.GUID4", 1, 3, 5);
  VideoConfig v(nullptr);
  v.ReadSoundDevice(&db);
  EXPECT_EQ(v.soundDevice[0], 0x11223344u);
  EXPECT_EQ(v.soundDevice[1], 0xFFFFFFFFu);
  EXPECT_EQ(v.soundDevice[2], 0u);
  EXPECT_EQ(v.soundDevice[3], 5u);
}

}  // namespace

namespace {

// The settings that decide the screen, the device and the sound: the sample
// local settings with one change each, read as the start-up reads them and
// handed to a renderer that records its initialisation.
TEST(VideoConfigTest, TheSettingsChooseTheModeDeviceTexturesAndSound) {
  const std::string sample = apptest::SourceDir() + "/data/Database/Local.bdb";
  // The sample: Options key 1 names ConfigVideo 5, VideoMode key 4 (mode 8),
  // VideoDevice key 1 (index 0) and SoundDevice key 1 (all zero: the default).
  using Change = void (*)(Database&);
  struct Case {
    const char* what;
    Change change;
    int32_t width, height, colourDepth, textureDepth, adapter;
    uint32_t sound[4];
    const char* init;
    const char* logged;
  };
  // Each case makes one change to the sample. A missing mode row or an unknown mode value falls
  // back to 640 x 480 in 16 bits. A missing quality row or a texture depth other than 16 or 32
  // keeps 16-bit textures and logs why. An out-of-range adapter index falls back to adapter 0 and
  // logs it; "of 1" shows the recording renderer offers a single adapter.
  const Case cases[] = {
      {"the sample", [](Database&) {}, 800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", nullptr},
      {"1600 x 1200 in 16 bits", [](Database& db) { db.SetIntData("VideoMode.Value", 1, 4, 1024); },
       1600, 1200, 16, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 1600x1200 16 bits", nullptr},
      {"another mode row", [](Database& db) { db.SetIntData("Options.fkIDVideoMode", 1, 1, 1); },
       640, 480, 16, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 640x480 16 bits", nullptr},
      {"32-bit textures", [](Database& db) { db.SetIntData("Options.ConfigVideo", 1, 1, 4); },
       800, 600, 32, 32, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", nullptr},
      {"a mode value the game does not know", [](Database& db) { db.SetIntData("VideoMode.Value", 1, 4, 256); },
       640, 480, 16, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 640x480 16 bits", nullptr},
      {"a mode row that does not exist", [](Database& db) { db.SetIntData("Options.fkIDVideoMode", 1, 1, 99); },
       640, 480, 16, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 640x480 16 bits", nullptr},
      {"a quality row that does not exist", [](Database& db) { db.SetIntData("Options.ConfigVideo", 1, 1, 42); },
       800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", "neither 16 nor 32"},
      {"a texture depth of 24", [](Database& db) { db.SetIntData("ConfigVideo.TexDepth", 1, 5, 24); },
       800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", "texture depth of 24 bits"},
      {"an adapter this machine lacks", [](Database& db) { db.SetIntData("VideoDevice.Index", 1, 1, 3); },
       800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", "display adapter 3 of 1"},
      {"a negative adapter", [](Database& db) { db.SetIntData("VideoDevice.Index", 1, 1, -2); },
       800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", "display adapter -2 of 1"},
      {"a chosen sound device",
       [](Database& db) {
         // Key 1 is the row the sample's options name, so these words reach soundDevice. GUID4 is
         // untouched and stays 0.
         db.SetIntData("SoundDevice.GUID1", 1, 1, 0x12345678);
         db.SetIntData("SoundDevice.GUID2", 1, 1, -1);
         db.SetIntData("SoundDevice.GUID3", 1, 1, 7);
       },
       800, 600, 32, 16, 0, {0x12345678u, 0xFFFFFFFFu, 7, 0}, "Init 0 0x3 800x600 32 bits", nullptr},
      {"a sound device row that does not exist",
       [](Database& db) {
         // The changed row is no longer the one named, and key 9 does not exist, so every word
         // falls back to zero.
         db.SetIntData("SoundDevice.GUID1", 1, 1, 5);
         db.SetIntData("Options.fkIDSoundDevice", 1, 1, 9);
       },
       800, 600, 32, 16, 0, {0, 0, 0, 0}, "Init 0 0x3 800x600 32 bits", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database db(nullptr);
    // Each case loads the sample afresh, so the changes never add up.
    ASSERT_TRUE(db.Load(sample.c_str()));
    c.change(db);
    apptest::LogLines log;
    // All log bits are on, so any VideoConfig warning would reach the log. This lets the cases
    // without an expected message check that no such line appears.
    SetLogMask(0xFFFFFFFFu);
    VideoConfig v(nullptr);
    v.ReadSettings(&db);
    RecordingGraphic renderer;
    // InitRenderer returns non-zero once the renderer is initialised, and 0 when given no
    // renderer, as the next test shows.
    EXPECT_NE(v.InitRenderer(&renderer), 0);
    EXPECT_EQ(v.renderer, &renderer);
    EXPECT_EQ(v.width, c.width);
    EXPECT_EQ(v.height, c.height);
    EXPECT_EQ(v.colourDepth, c.colourDepth);
    EXPECT_EQ(v.textureDepth, c.textureDepth);
    EXPECT_EQ(v.adapter, c.adapter);
    EXPECT_EQ(v.screenViewport.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(v.screenViewport.height, static_cast<uint32_t>(c.height));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.soundDevice[i], c.sound[i]) << i;
    ASSERT_FALSE(renderer.Calls().empty());
    EXPECT_EQ(renderer.Calls().front(), c.init);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Has(c.logged)) << log.text;
    } else {
      EXPECT_FALSE(log.Has("VideoConfig:")) << log.text;
    }
  }
}

TEST(VideoConfigTest, SettingsThatDidNotLoadGiveTheSmallestModeAndTheDefaultDevices) {
  // A database with no tables stands for settings that failed to load.
  Database empty(nullptr);
  VideoConfig v(nullptr);
  v.ReadSettings(&empty);
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  EXPECT_EQ(v.colourDepth, 16);
  EXPECT_EQ(v.textureDepth, 16);
  EXPECT_EQ(v.adapter, 0);
  for (uint32_t word : v.soundDevice) EXPECT_EQ(word, 0u);
  // With full screen, the flags in the Init record are 0x3; windowed, they are 0x0.
  v.fullScreen = 0;  // windowed: flags 0
  RecordingGraphic renderer;
  EXPECT_NE(v.InitRenderer(&renderer), 0);
  EXPECT_EQ(renderer.Calls().front(), "Init 0 0x0 640x480 16 bits");
  EXPECT_EQ(v.InitRenderer(nullptr), 0);
}

// The start-up chain sets the cull and the fill mode from its two words,
// read when it runs.
TEST(VideoConfigTest, TheStartUpChainSetsCullAndFillModes) {
  VideoConfig v(nullptr);
  // The commands point at the two fields rather than holding their values, so values set after
  // building the chain (cullMode and fillMode below) are the ones executed.
  GraphicCommand* chain = v.StartupChain();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->op, GC_SetCullMode);
  EXPECT_EQ(chain->data, &v.cullMode);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->op, GC_SetFillMode);
  EXPECT_EQ(chain->next->data, &v.fillMode);
  EXPECT_EQ(chain->next->next, nullptr);
  RecordingGraphic renderer;
  v.cullMode = 2;
  v.fillMode = 2;
  renderer.Execute(chain);
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"SetCullMode 2", "SetFillMode 2"}));
}

}  // namespace
