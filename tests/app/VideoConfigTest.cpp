// The screen mode and device read from the local settings.
#include <gtest/gtest.h>

#include "app/VideoConfig.h"
#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/Table.h"

namespace {

// A table of int columns, the key first, with column ids in order.
Table* IntTable(Database& db, const char* name, int32_t id, std::initializer_list<const char*> columns) {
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
    v.ComputeWindowSize();  // a popup window has no frame
    EXPECT_EQ(v.outerWidth, c.width);
    EXPECT_EQ(v.outerHeight, c.height);
  }
}

TEST(VideoConfigTest, UnknownModeBitsLeaveTheMode) {
  for (int32_t bits : {0, 3, 256, 512, -1, 4096}) {
    VideoConfig v(nullptr);
    v.SetModeBits(8);
    v.SetModeBits(bits);
    EXPECT_EQ(v.width, 800) << bits;
    EXPECT_EQ(v.height, 600) << bits;
    EXPECT_EQ(v.colourDepth, 32) << bits;
  }
  VideoConfig fresh(nullptr);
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
  options->AddRow(7);  // the first row, whatever its key
  options->AddRow(1);
  devices->AddRow(2);
  devices->AddRow(3);
  db.SetIntData("Options.fkIDSoundDevice", 0, 0, 3);
  db.SetIntData("Options.fkIDSoundDevice", 0, 1, 2);
  db.SetIntData("SoundDevice.GUID1", 1, 3, 0x11223344);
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
