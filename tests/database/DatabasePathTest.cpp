/*
 * Tests how Database resolves dotted paths to cells: "Table.Column", or a hop through a
 * foreign-key column such as "Options.fkIDSoundDevice.SoundDevice.Value". It also covers reading
 * and writing by row index, row key or sorted position. A failed read returns 0 or an empty
 * string. A failed write returns false and leaves the DescribeDatabase dump unchanged. The last
 * tests cover table lookup by name and id, deletions that wait for Update, and deep copying with
 * CopyFrom.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/core/LogCapture.h"
#include "tests/database/DatabaseFixture.h"

namespace {

// gtest builds a new fixture for each TEST_F, so every test starts from a freshly built settings
// database and writes never leak between tests.
struct DatabasePathTest : testing::Test {
  Database db;
  void SetUp() override { BuildSettingsDatabase(db); }
};

TEST_F(DatabasePathTest, ReadsOverForeignKeys) {
  // Every path is read both as an int and as a string, so a case that names an int column expects
  // "" from the string read, and the reverse.
  struct Case {
    const char* path;
    int32_t mode, row;
    int32_t i;           // int reading
    const char* text;    // text reading
  } cases[] = {
      {"Options.ConfigVideo", ROW_INDEX, 0, 32, ""},
      {"Options.ConfigVideo", ROW_KEY, 2, 16, ""},
      {"Options.fkIDSoundDevice.SoundDevice.GUID1", ROW_INDEX, 0, 0, "{B2-22}"},
      {"Options.fkIDSoundDevice.SoundDevice.Value", ROW_INDEX, 0, 101, ""},
      {"Options.fkIDVideoMode.VideoMode.Value", ROW_KEY, 1, 800, ""},
      // Foreign key 0, and a foreign key that names no row.
      {"Options.fkIDSoundDevice.SoundDevice.Value", ROW_INDEX, 1, 0, ""},
      {"Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 1, 0, ""},
      // Key 0 and keys or rows that do not exist.
      {"Options.ConfigVideo", ROW_KEY, 0, 0, ""},
      {"Options.ConfigVideo", ROW_KEY, 7, 0, ""},
      {"Options.ConfigVideo", ROW_INDEX, 2, 0, ""},
      {"Options.ConfigVideo", ROW_INDEX, -1, 0, ""},
      {"Options.ConfigVideo", 9, 0, 0, ""},
      // Empty names are skipped.
      {"Options..ConfigVideo", ROW_INDEX, 0, 32, ""},
      {".Options.ConfigVideo.", ROW_INDEX, 0, 32, ""},
      // Names are case-sensitive; unknown tables and columns; no column.
      {"options.ConfigVideo", ROW_INDEX, 0, 0, ""},
      {"Options.configvideo", ROW_INDEX, 0, 0, ""},
      {"Nothing.ConfigVideo", ROW_INDEX, 0, 0, ""},
      {"Options", ROW_INDEX, 0, 0, ""},
      {"Options.fkIDSoundDevice.SoundDevice", ROW_INDEX, 0, 0, ""},
      {"Options.fkIDSoundDevice.Nothing.GUID1", ROW_INDEX, 0, 0, ""},
      {"", ROW_INDEX, 0, 0, ""},
      {"...", ROW_INDEX, 0, 0, ""},
      // Floats read as ints truncate.
      {"Options.fkIDSoundDevice.SoundDevice.Gain", ROW_INDEX, 0, 0, ""},
  };
  // Kept alive across the whole loop, because many of the cases below are lookups that fail.
  LogCapture quiet;
  for (const Case& k : cases) {
    // All cases share the same two expectations, so the trace labels any failure with its path,
    // mode and row.
    SCOPED_TRACE(std::string(k.path) + " mode " + std::to_string(k.mode) + " row " + std::to_string(k.row));
    EXPECT_EQ(db.GetIntData(k.path, k.mode, k.row), k.i);
    EXPECT_STREQ(db.GetStringData(k.path, k.mode, k.row), k.text);
  }
  // The Gain case in the table reads 0 from this cell, because 0.5 truncates to 0 as an int.
  EXPECT_FLOAT_EQ(db.GetFloatData("Options.fkIDSoundDevice.SoundDevice.Gain", ROW_INDEX, 0), 0.5f);
  // An int cell read as a float widens, so 32 becomes 32.0.
  EXPECT_FLOAT_EQ(db.GetFloatData("Options.ConfigVideo", ROW_INDEX, 0), 32.0f);
  EXPECT_EQ(db.GetIntData(nullptr, ROW_INDEX, 0), 0);
  EXPECT_STREQ(db.GetStringData(nullptr, ROW_INDEX, 0), "");
  EXPECT_EQ(db.GetListSizeData("Options.fkIDVideoMode.VideoMode.Sizes_ilist", ROW_INDEX, 0), 3);
  EXPECT_EQ(db.GetListIntData("Options.fkIDVideoMode.VideoMode.Sizes_ilist", ROW_INDEX, 0, 2), 22);
  EXPECT_FLOAT_EQ(db.GetListFloatData("Options.Volumes_flist", ROW_INDEX, 0, 2), 1.0f);
  // The list holds 3 elements, so index 3 is past the end and reads 0.
  EXPECT_EQ(db.GetListIntData("Options.fkIDVideoMode.VideoMode.Sizes_ilist", ROW_INDEX, 0, 3), 0);
}

TEST_F(DatabasePathTest, WritesOverForeignKeys) {
  // Options row 0 points at SoundDevice key 2, so the write lands in that row, as the read by key
  // shows.
  EXPECT_TRUE(db.SetIntData("Options.fkIDSoundDevice.SoundDevice.Value", ROW_INDEX, 0, 555));
  EXPECT_EQ(db.GetIntData("SoundDevice.Value", ROW_KEY, 2), 555);
  EXPECT_TRUE(db.SetStringData("Options.fkIDSoundDevice.SoundDevice.GUID1", ROW_INDEX, 0, "a longer identifier text"));
  EXPECT_STREQ(db.GetStringData("SoundDevice.GUID1", ROW_KEY, 2), "a longer identifier text");
  // SoundDevice key 1 sits at index 0, which is why the read below uses ROW_INDEX 0.
  EXPECT_TRUE(db.SetFloatData("SoundDevice.Gain", ROW_KEY, 1, 2.5f));
  EXPECT_FLOAT_EQ(db.GetFloatData("SoundDevice.Gain", ROW_INDEX, 0), 2.5f);
  // Options key 2 is index 1. Its list is resized to 2 elements before element 1 is written.
  EXPECT_TRUE(db.SetListSizeData("Options.Volumes_flist", ROW_KEY, 2, 2));
  EXPECT_TRUE(db.SetListFloatData("Options.Volumes_flist", ROW_KEY, 2, 1, 9.5f));
  EXPECT_FLOAT_EQ(db.GetListFloatData("Options.Volumes_flist", ROW_INDEX, 1, 1), 9.5f);
  EXPECT_TRUE(db.SetListIntData("VideoMode.Sizes_ilist", ROW_KEY, 5, 0, -4));
  EXPECT_EQ(db.GetListIntData("VideoMode.Sizes_ilist", ROW_INDEX, 0, 0), -4);

  // Writes through a foreign key of 0, a missing key, or a bad path change
  // nothing.
  std::string before = DescribeDatabase(db);
  LogCapture quiet;
  // Options row index 1 holds a foreign key of 0 or a key with no row, so both hops fail.
  EXPECT_FALSE(db.SetIntData("Options.fkIDSoundDevice.SoundDevice.Value", ROW_INDEX, 1, 1));
  EXPECT_FALSE(db.SetIntData("Options.fkIDVideoMode.VideoMode.Value", ROW_INDEX, 1, 1));
  EXPECT_FALSE(db.SetIntData("Options.ConfigVideo", ROW_KEY, 0, 1));
  EXPECT_FALSE(db.SetIntData("options.ConfigVideo", ROW_INDEX, 0, 1));
  // Both writes use the wrong type for their column (text into an int, an int into a float list)
  // and are refused.
  EXPECT_FALSE(db.SetStringData("Options.ConfigVideo", ROW_INDEX, 0, "text into an int"));
  EXPECT_FALSE(db.SetListIntData("Options.Volumes_flist", ROW_INDEX, 0, 0, 1));
  EXPECT_FALSE(db.SetListSizeData("Options.Volumes_flist", ROW_INDEX, 0, -3));
  // Comparing the full dump shows that no failed write changed anything.
  EXPECT_EQ(DescribeDatabase(db), before);
}

TEST_F(DatabasePathTest, SortedPositions) {
  Table* sound = db.GetDatabaseTableByName("SoundDevice");
  // Direction -1 orders Value from high to low, so sorted position 0 holds 102 and position 2
  // holds 100.
  sound->SortByColumn("Value", -1);
  EXPECT_EQ(db.GetIntData("SoundDevice.Value", ROW_SORTED, 0), 102);
  EXPECT_EQ(db.GetIntData("SoundDevice.Value", ROW_SORTED, 2), 100);
}

// Walks nest: a path read inside another object's walk (or the same one's)
// does not disturb it, since no tokenizer state is shared.
TEST_F(DatabasePathTest, WalksDoNotShareState) {
  CellRef outer;
  // The walk to outer is resolved first. The read in between must not move it.
  db.ResolvePath("Options.fkIDSoundDevice.SoundDevice.Value", ROW_INDEX, 0, outer);
  EXPECT_EQ(db.GetIntData("Options.ConfigVideo", ROW_INDEX, 1), 16);
  EXPECT_EQ(outer.GetInt(), 101);
  // A null path must leave the CellRef as it was, so row 5 survives.
  CellRef untouched(nullptr, 5);
  db.ResolvePath(nullptr, ROW_INDEX, 0, untouched);
  EXPECT_EQ(untouched.GetRow(), 5);
}

TEST(DatabaseObject, TablesByNameAndId) {
  Database db;
  BuildSettingsDatabase(db);
  // GetTable takes a position and GetTableById takes an id. Options is at position 1 and has id 3.
  EXPECT_EQ(db.GetTableIndex("Options"), 1);
  EXPECT_EQ(db.GetTableIndex("options"), -1);
  EXPECT_EQ(db.GetTableIndex(nullptr), -1);
  EXPECT_EQ(db.GetMaxTableId(), 7);
  EXPECT_EQ(db.GetTableById(3), db.GetTable(1));
  EXPECT_EQ(db.GetTableById(-1), nullptr);
  EXPECT_EQ(db.GetTableById(8), nullptr);
  EXPECT_EQ(db.GetTable(3), nullptr);
  LogCapture log;
  // Id 3 is already in use, so the add fails and the count stays at 3.
  EXPECT_EQ(db.AddTable("Again", 3), nullptr);
  EXPECT_EQ(db.GetNumTables(), 3);
}

TEST(DatabaseObject, UpdateRemovesPendingDeletionsEverywhere) {
  Database db;
  BuildSettingsDatabase(db);
  // DeleteRow only marks rows. The counts change only when Update runs, and a second Update
  // changes nothing.
  db.GetDatabaseTableByName("SoundDevice")->DeleteRow(1, ROW_KEY);
  db.GetDatabaseTableByName("VideoMode")->DeleteRow(6, ROW_KEY);
  EXPECT_EQ(db.GetTableByName("SoundDevice")->GetNumRows(), 3);
  db.Update();
  EXPECT_EQ(db.GetTableByName("SoundDevice")->GetNumRows(), 2);
  EXPECT_EQ(db.GetTableByName("VideoMode")->GetNumRows(), 1);
  std::string after = DescribeDatabase(db);
  db.Update();
  EXPECT_EQ(DescribeDatabase(db), after);
}

TEST(DatabaseObject, CopyKeepsEveryCellListsIncluded) {
  Database source;
  BuildSettingsDatabase(source);
  // The mark is not copied, so the copy matches the source only after source.Update.
  source.GetDatabaseTableByName("SoundDevice")->DeleteRow(2, ROW_KEY);  // pending: not copied
  Database copy;
  ASSERT_TRUE(copy.CopyFrom(source));
  source.Update();
  EXPECT_EQ(DescribeDatabase(copy), DescribeDatabase(source));
  EXPECT_EQ(copy.GetListIntData("VideoMode.Sizes_ilist", ROW_KEY, 6, 2), 22);
  EXPECT_FLOAT_EQ(copy.GetListFloatData("Options.Volumes_flist", ROW_INDEX, 0, 1), 0.5f);
  EXPECT_EQ(copy.GetTableById(7), copy.GetTableByName("VideoMode"));
  // The max key stays 3 even though the row with key 2 was dropped.
  EXPECT_EQ(copy.GetDatabaseTableByName("SoundDevice")->GetMaxKey(), 3);
  // The copy is independent of its source.
  copy.SetIntData("VideoMode.Value", ROW_KEY, 5, 1);
  // The copy shares no cells with its source.
  EXPECT_EQ(source.GetIntData("VideoMode.Value", ROW_KEY, 5), 640);
  // Copying into a database that has tables replaces them.
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_EQ(DescribeDatabase(copy), DescribeDatabase(source));
  // Copying a database into itself is refused.
  EXPECT_FALSE(copy.CopyFrom(copy));
}

}  // namespace
