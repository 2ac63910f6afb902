#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ChunkFormat.h"
#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"
#include "core/ZlibStreams.h"
#include "tests/core/LogCapture.h"
#include "tests/core/PackedContainer.h"
#include "tests/core/ScratchDir.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/database/ImageBytes.h"

namespace {

// The chunk tree of an image as "id" tokens in file order, with the payload
// words of the value and data chunks (34, 35) of the column named watch.
struct ImageWalk {
  std::vector<uint32_t> ids;
  std::vector<uint32_t> values;  // chunk 34 of the watched column
  std::vector<uint8_t> data;     // chunk 35 of the watched column
  bool sawData = false;
};

void WalkChunk(ChunkReader& r, ImageWalk& walk, const char* watch, bool inWatched) {
  r.EnterChunk();
  uint32_t id = r.GetChunkId();
  walk.ids.push_back(id);
  bool watched = inWatched || (id == 32 && r.GetChunkName() && std::strcmp(r.GetChunkName(), watch) == 0);
  switch (id) {
    case 0:
    case 16:
    case 32:
      while (!r.AtEnd()) WalkChunk(r, walk, watch, watched);
      break;
    case 1:
    case 18:
      r.ReadInt();
      while (!r.AtEnd()) WalkChunk(r, walk, watch, watched);
      r.ReadEnd();
      break;
    case 34:
      if (inWatched)
        while (r.Remaining() >= 4) walk.values.push_back(r.ReadU32());
      break;
    case 35:
      if (inWatched) {
        walk.sawData = true;
        uint32_t bytes = r.ReadU32();
        walk.data.resize(bytes);
        r.ReadBytes(walk.data.data(), bytes);
      }
      break;
    default: break;
  }
  r.LeaveChunk();
}

ImageWalk Walk(const std::string& bytes, const char* watch) {
  ImageWalk walk;
  ChunkReader r;
  EXPECT_EQ(r.Open("walk", nullptr, bytes.data(), bytes.size()), 0);
  WalkChunk(r, walk, watch, false);
  EXPECT_FALSE(r.Failed());
  return walk;
}

struct DatabaseFileTest : testing::Test {
  Database db;
  void SetUp() override { BuildSettingsDatabase(db); }
};

TEST_F(DatabaseFileTest, SaveAndLoadPlainAndCompressed) {
  ScratchDir dir;
  // A row marked deleted never reaches the file; the rows after it move up.
  db.GetDatabaseTableByName("SoundDevice")->DeleteRow(1, ROW_INDEX);
  std::string expected = DescribeDatabase(db);  // compacts nothing: the deleted row still shows
  db.Update();
  expected = DescribeDatabase(db);
  EXPECT_EQ(expected.find("{B2-22}"), std::string::npos);

  std::string bytes[2];
  for (int compress = 0; compress < 2; ++compress) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    std::string file = dir / (compress ? "Packed.bdb" : "Plain.bdb");
    ASSERT_TRUE(db.Save(file.c_str(), compress));
    bytes[compress] = ReadWholeFile(file);
    EXPECT_EQ(static_cast<uint8_t>(bytes[compress][0]), compress ? 0xFF : 0xAA);

    Database loaded;
    ASSERT_TRUE(loaded.Load(file.c_str()));
    EXPECT_EQ(DescribeDatabase(loaded), expected);
    // Keys, the key map and the highest key come back from the key column.
    Table* sound = loaded.GetDatabaseTableByName("SoundDevice");
    EXPECT_EQ(sound->KeyToRow(3), 1);
    EXPECT_EQ(sound->KeyToRow(2), -1);
    EXPECT_EQ(sound->GetMaxKey(), 3);
    EXPECT_EQ(sound->RowToKey(sound->AddRow(0)), 2);
    EXPECT_EQ(loaded.GetTableById(7), loaded.GetTableByName("VideoMode"));
    EXPECT_EQ(loaded.GetTableById(2), nullptr);
    EXPECT_EQ(loaded.GetTableByName("VideoMode")->GetColumnIndexFromId(12), 2);
  }
  EXPECT_LT(bytes[1].size(), bytes[0].size());
}

TEST_F(DatabaseFileTest, ChunkLayout) {
  // SoundDevice has no list column; a table with one int-list column whose
  // rows hold 2 and 0 elements, and one whose lists are all empty.
  Database small;
  Table* t = AddTestTable(small, "T", 0, {{"S", COLUMN_STRING}, {"L", COLUMN_INT_LIST}, {"E", COLUMN_FLOAT_LIST},
                                          {"F", COLUMN_FLOAT}});
  for (int i = 0; i < 2; ++i) t->AddRow(0);
  t->GetColumn(1)->SetString(0, "ab");
  t->GetColumn(1)->SetString(1, "");
  t->GetColumn(2)->SetListSize(0, 2);
  t->GetColumn(2)->SetListInt(0, 0, 7);
  t->GetColumn(2)->SetListInt(0, 1, -8);
  t->GetColumn(3)->SetListSize(1, 0);
  std::string bytes = ImageOf(small, false);

  ImageWalk all = Walk(bytes, "");
  std::vector<uint32_t> column{32, 36, 33, 34};
  std::vector<uint32_t> expected{0, 2, 1, 16, 21, 17, 22, 18};
  expected.insert(expected.end(), column.begin(), column.end());         // ID
  expected.insert(expected.end(), column.begin(), column.end());         // S
  expected.push_back(35);
  expected.insert(expected.end(), column.begin(), column.end());         // L
  expected.push_back(35);
  expected.insert(expected.end(), column.begin(), column.end());         // E: no data
  expected.insert(expected.end(), column.begin(), column.end());         // F
  EXPECT_EQ(all.ids, expected);

  ImageWalk s = Walk(bytes, "S");
  EXPECT_EQ(s.values, (std::vector<uint32_t>{3, 1}));
  EXPECT_EQ(std::string(s.data.begin(), s.data.end()), std::string("ab\0\0", 4));
  ImageWalk l = Walk(bytes, "L");
  EXPECT_EQ(l.values, (std::vector<uint32_t>{2, 0}));
  ASSERT_EQ(l.data.size(), 8u);
  int32_t elements[2];
  std::memcpy(elements, l.data.data(), 8);
  EXPECT_EQ(elements[0], 7);
  EXPECT_EQ(elements[1], -8);
  EXPECT_FALSE(Walk(bytes, "E").sawData);
}

TEST_F(DatabaseFileTest, LoadingSwitchesSynchronisationOff) {
  std::string bytes = ImageOf(db, true);
  db.BeginSynchronize();
  db.SetServerConnection(5);
  db.BeginSynchronize();
  EXPECT_TRUE(db.IsClient());
  ASSERT_TRUE(LoadImage(db, bytes));
  EXPECT_FALSE(db.IsSynchronizing());
  EXPECT_FALSE(db.IsClient());
}

TEST_F(DatabaseFileTest, MergeByTableAndColumnNames) {
  // The file: Options with its columns in another order, one column the
  // database lacks and one whose type differs; a table the database lacks.
  // SoundDevice is not in the file.
  Database file;
  Table* options = AddTestTable(file, "Options", 40,
                                {{"Titre", COLUMN_STRING},
                                 {"Extra", COLUMN_INT},
                                 {"ConfigVideo", COLUMN_INT},
                                 {"fkIDVideoMode", COLUMN_STRING},
                                 {"Volumes_flist", COLUMN_FLOAT_LIST}});
  for (int32_t key : {4, 9}) {
    int32_t row = options->AddRow(key);
    options->GetColumn(1)->SetString(row, key == 4 ? "four" : "nine");
    options->GetColumn(2)->SetInt(row, 1);
    options->GetColumn(3)->SetInt(row, key * 10);
    options->GetColumn(4)->SetString(row, "not an int");
    options->GetColumn(5)->SetListSize(row, 1);
    options->GetColumn(5)->SetListFloat(row, 0, 1.5f);
  }
  AddTestTable(file, "Unknown", 41, {{"X", COLUMN_INT}})->AddRow(0);
  std::string bytes = ImageOf(file, false);

  std::string soundBefore = DescribeDatabase(db);
  soundBefore = soundBefore.substr(soundBefore.find("table SoundDevice"));
  soundBefore = soundBefore.substr(0, soundBefore.find("table Options"));
  LogCapture log;
  ASSERT_TRUE(LoadImage(db, bytes));
  EXPECT_NE(log.text.find("Unknown"), std::string::npos);
  EXPECT_NE(log.text.find("Extra"), std::string::npos);
  EXPECT_NE(log.text.find("fkIDVideoMode"), std::string::npos);

  Table* merged = db.GetDatabaseTableByName("Options");
  EXPECT_EQ(merged->GetId(), 3);  // ids stay those of the database
  EXPECT_EQ(merged->GetNumColumns(), 6);
  ASSERT_EQ(merged->GetNumRows(), 2);
  EXPECT_EQ(merged->RowToKey(0), 4);
  EXPECT_EQ(merged->RowToKey(1), 9);
  EXPECT_EQ(db.GetIntData("Options.ConfigVideo", ROW_KEY, 9), 90);
  EXPECT_STREQ(db.GetStringData("Options.Titre", ROW_KEY, 4), "four");
  EXPECT_FLOAT_EQ(db.GetListFloatData("Options.Volumes_flist", ROW_KEY, 9, 0), 1.5f);
  // Columns the file lacks or gives another type come out as zeros.
  EXPECT_EQ(db.GetIntData("Options.fkIDSoundDevice", ROW_KEY, 4), 0);
  EXPECT_EQ(db.GetIntData("Options.fkIDVideoMode", ROW_KEY, 4), 0);
  EXPECT_EQ(merged->GetColumnType(3), COLUMN_INT);
  EXPECT_EQ(merged->RowToKey(merged->AddRow(0)), 1);
  // Tables the file does not hold keep their rows.
  std::string soundAfter = DescribeDatabase(db);
  soundAfter = soundAfter.substr(soundAfter.find("table SoundDevice"));
  soundAfter = soundAfter.substr(0, soundAfter.find("table Options"));
  EXPECT_EQ(soundAfter, soundBefore);
  EXPECT_EQ(db.GetTableByName("Unknown"), nullptr);
}

TEST_F(DatabaseFileTest, MergeOfTheSameFileRestoresTheRows) {
  std::string bytes = ImageOf(db, true);
  std::string before = DescribeDatabase(db);
  db.GetDatabaseTableByName("Options")->AddRow(0);
  db.SetIntData("VideoMode.Value", ROW_KEY, 5, 1);
  ASSERT_TRUE(LoadImage(db, bytes));
  EXPECT_EQ(DescribeDatabase(db), before);
}

TEST_F(DatabaseFileTest, MissingFileAndFailedSave) {
  ScratchDir dir;
  std::string before = DescribeDatabase(db);
  LogCapture log;
  EXPECT_FALSE(db.Load((dir / "none.bdb").c_str()));
  EXPECT_GE(log.lines, 1);
  EXPECT_EQ(DescribeDatabase(db), before);
  EXPECT_FALSE(db.Load(nullptr));

  std::string file = dir / "keep.bdb";
  WriteWholeFile(file, "old");
  log.Clear();
  EXPECT_FALSE(db.Save((dir / "no/such/folder/x.bdb").c_str(), 0));
  EXPECT_GE(log.lines, 1);
  ASSERT_TRUE(db.Save(file.c_str(), 0));
  EXPECT_NE(ReadWholeFile(file), "old");
}

// ---------------------------------------------------------------------------
// Damaged images

struct ColumnImage {
  const char* name;
  uint32_t id;
  uint32_t type;
  std::vector<uint32_t> words;
  std::string data;         // chunk 35 payload, written when not empty
  int64_t byteCount = -1;   // B; -1: the data's size
  bool values = true;       // chunk 34 written
};

// An id that makes TableImage leave out the id chunk.
constexpr uint32_t kNoId = 0xFFFFFFFFu;

// A table chunk named name: its id (left out for kNoId), row count, highest
// column id and columns.
void WriteTable(ChunkWriter& w, const char* name, uint32_t rows, const std::vector<ColumnImage>& columns,
                uint32_t tableId, uint32_t maxColumnId) {
  w.BeginChunk(16, name);
  if (tableId != kNoId) WriteU32Chunk(w, 21, tableId);
  WriteU32Chunk(w, 17, rows);
  WriteU32Chunk(w, 22, maxColumnId);
  w.BeginChunk(18);
  w.WriteInt(static_cast<int32_t>(columns.size()));
  for (const ColumnImage& c : columns) {
    w.BeginChunk(32, c.name);
    if (c.id != kNoId) WriteU32Chunk(w, 36, c.id);
    WriteU32Chunk(w, 33, c.type);
    if (c.values) {
      w.BeginChunk(34);
      if (!c.words.empty()) w.WriteBytes(c.words.data(), c.words.size() * 4);
      w.EndChunk();
    }
    if (!c.data.empty() || c.byteCount >= 0) {
      w.BeginChunk(35);
      w.WriteU32(static_cast<uint32_t>(c.byteCount >= 0 ? c.byteCount : int64_t(c.data.size())));
      w.WriteBytes(c.data.data(), c.data.size());
      w.EndChunk();
    }
    w.EndChunk();
  }
  w.WriteEnd();
  w.EndChunk();
  w.EndChunk();
}

// Tables "T0", "T1"... of those ids (highest table id 5), each of one row
// with one key column.
std::string TablesImage(const std::vector<uint32_t>& ids) {
  return BuildImage([&](ChunkWriter& w) {
    w.BeginChunk(0, "brimlox database");
    WriteU32Chunk(w, 2, 5);
    w.BeginChunk(1);
    w.WriteInt(static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
      WriteTable(w, ("T" + std::to_string(i)).c_str(), 1, {{"ID", 0, COLUMN_INT, {1}, ""}}, ids[i], 20);
    w.WriteEnd();
    w.EndChunk();
    w.EndChunk();
  });
}

// One table "T" (id 1 of highest 1 unless told) with row count rows.
std::string TableImage(uint32_t rows, const std::vector<ColumnImage>& columns, uint32_t tableId = 1,
                       uint32_t maxColumnId = 20, uint32_t maxTableId = 1) {
  return BuildImage([&](ChunkWriter& w) {
    w.BeginChunk(0, "brimlox database");
    WriteU32Chunk(w, 2, maxTableId);
    w.BeginChunk(1);
    w.WriteInt(1);
    WriteTable(w, "T", rows, columns, tableId, maxColumnId);
    w.WriteEnd();
    w.EndChunk();
    w.EndChunk();
  });
}

ColumnImage Keys(std::vector<uint32_t> keys) { return {"ID", 0, COLUMN_INT, std::move(keys), ""}; }

TEST_F(DatabaseFileTest, HandBuiltImageLoads) {
  std::string good = TableImage(2, {Keys({4, 2}), {"S", 3, COLUMN_STRING, {3, 1}, std::string("ab\0\0", 4)},
                                    {"L", 5, COLUMN_FLOAT_LIST, {1, 0}, std::string("\0\0\x80\x3f", 4)}});
  Database loaded;
  ASSERT_TRUE(LoadImage(loaded, good));
  EXPECT_STREQ(loaded.GetStringData("T.S", ROW_KEY, 4), "ab");
  EXPECT_FLOAT_EQ(loaded.GetListFloatData("T.L", ROW_KEY, 4, 0), 1.0f);
  EXPECT_EQ(loaded.GetListSizeData("T.L", ROW_KEY, 2), 0);
}

// A table's id may be any up to the image's highest, and the highest any up
// to the engine's limit.
TEST_F(DatabaseFileTest, TableIdsUpToTheHighestLoad) {
  const uint32_t most = static_cast<uint32_t>(kMaxTableId);
  const struct {
    uint32_t id, highest;
  } cases[] = {{1, 1}, {0, 5}, {5, 5}, {most, most}};
  for (const auto& k : cases) {
    SCOPED_TRACE("table id " + std::to_string(k.id) + " of highest " + std::to_string(k.highest));
    Database loaded;
    ASSERT_TRUE(LoadImage(loaded, TableImage(1, {Keys({3}), {"V", 1, COLUMN_INT, {7}, ""}}, k.id, 20, k.highest)));
    EXPECT_EQ(loaded.GetTable(0)->GetId(), static_cast<int32_t>(k.id));
    EXPECT_EQ(loaded.GetIntData("T.V", ROW_KEY, 3), 7);
  }
  // Tables of other ids, any order.
  Database two;
  ASSERT_TRUE(LoadImage(two, TablesImage({4, 2})));
  EXPECT_EQ(two.GetTable(0)->GetId(), 4);
  EXPECT_EQ(two.GetTable(1)->GetId(), 2);
}

// Columns of no type keep no values, but the writer writes a word for each
// of their rows: those are read, not left unread, so a large table with
// such columns (here more than 16 MiB of their words) loads.
TEST_F(DatabaseFileTest, ColumnsOfNoTypeOfALargeTableLoad) {
  constexpr uint32_t kRows = 2200000;
  std::vector<uint32_t> keys(kRows);
  for (uint32_t i = 0; i < kRows; ++i) keys[i] = i + 1;
  const std::vector<uint32_t> zeros(kRows, 0);
  const std::string image = TableImage(kRows, {Keys(std::move(keys)), {"N1", 1, COLUMN_NONE, zeros, ""},
                                               {"N2", 2, COLUMN_NONE, zeros, ""}});
  LogCapture log;
  Database loaded;
  ASSERT_TRUE(LoadImage(loaded, image)) << log.text;
  EXPECT_EQ(loaded.GetTable(0)->GetNumRows(), static_cast<int32_t>(kRows));
  EXPECT_EQ(loaded.GetTable(0)->GetNumColumns(), 3);
}

TEST_F(DatabaseFileTest, DamagedImagesAreRefusedAndChangeNothing) {
  const std::string text3("abc", 3);
  struct Case {
    const char* what;
    std::string image;
    const char* reason = "";  // in the log
  } cases[] = {
      {"duplicate keys", TableImage(2, {Keys({1, 1})})},
      {"key 0", TableImage(2, {Keys({0, 2})})},
      {"key below -1", TableImage(1, {Keys({0xFFFFFFF0u})})},
      {"key above the limit", TableImage(1, {Keys({0x7FFFFFFFu})})},
      {"text without terminator", TableImage(1, {Keys({1}), {"S", 1, COLUMN_STRING, {3}, text3}})},
      {"byte count differs from the sizes", TableImage(1, {Keys({1}), {"S", 1, COLUMN_STRING, {4}, text3 + std::string(5, '\0')}})},
      {"sizes without data", TableImage(1, {Keys({1}), {"S", 1, COLUMN_STRING, {4}, ""}})},
      {"huge sizes", TableImage(1, {Keys({1}), {"S", 1, COLUMN_STRING, {0xFFFFFFFFu}, "", 0xFFFFFFFFu}})},
      {"list data shorter than said", TableImage(1, {Keys({1}), {"L", 1, COLUMN_INT_LIST, {2}, "1234", 8}})},
      {"row count beyond the values", TableImage(1000, {Keys({1, 2})})},
      {"absurd row count", TableImage(0x7FFFFFFFu, {Keys({1})})},
      {"table id above the highest", TableImage(1, {Keys({1})}, 9)},
      {"table id one above the highest", TableImage(1, {Keys({1})}, 6, 20, 5)},
      {"highest table id one above the limit",
       TableImage(1, {Keys({1})}, 1, 20, static_cast<uint32_t>(kMaxTableId) + 1)},
      {"column id above the highest", TableImage(1, {Keys({1}), {"V", 30, COLUMN_INT, {5}, ""}})},
      {"column without an id", TableImage(1, {Keys({1}), {"V", kNoId, COLUMN_INT, {5}, ""}})},
      {"table without an id", TableImage(1, {Keys({1})}, kNoId)},
      {"two tables with one id", TablesImage({3, 3})},
      {"two tables with one id, a table between", TablesImage({0, 2, 0})},
      {"two columns with one id", TableImage(1, {Keys({1}), {"V", 0, COLUMN_INT, {5}, ""}})},
      {"absurd highest column id", TableImage(1, {Keys({1})}, 1, 0xFFFFFFF0u)},
      {"key column not an int column", TableImage(1, {{"ID", 0, COLUMN_FLOAT, {0x3F800000u}, ""}})},
      {"a one-row column without values", TableImage(1, {Keys({1}), {"V", 1, COLUMN_INT, {}, "", -1, false}}),
       "column T.V: no values"},
      {"not a chunk container", std::string("this is not a database")},
      {"empty", std::string()},
  };
  std::string before = DescribeDatabase(db);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LogCapture log;
    EXPECT_FALSE(LoadImage(db, k.image));  // merge mode
    EXPECT_GE(log.lines, 1);
    EXPECT_NE(log.text.find(k.reason), std::string::npos) << log.text;
    EXPECT_EQ(DescribeDatabase(db), before);
    Database fresh;
    EXPECT_FALSE(LoadImage(fresh, k.image));
    EXPECT_EQ(fresh.GetNumTables(), 0);
  }
}

// A column whose type word is damaged cannot be read: the whole image is
// refused, named by file, offset and column, and neither a fresh nor a
// loaded database takes any of it (a skipped column would be saved back
// empty). The same through a file on disk, as a save is continued.
TEST_F(DatabaseFileTest, AColumnOfAnUnknownTypeRefusesTheWholeImage) {
  const uint32_t types[] = {5, 0x10000, 0xFFFFFFFFu};
  const std::string before = DescribeDatabase(db);
  for (uint32_t type : types) {
    SCOPED_TRACE(type);
    const std::string image = TableImage(1, {Keys({3}), {"Odd", 1, type, {9}, ""}, {"V", 2, COLUMN_INT, {7}, ""}});
    LogCapture log;
    Database fresh;
    EXPECT_FALSE(LoadImage(fresh, image));
    EXPECT_EQ(fresh.GetNumTables(), 0);
    EXPECT_NE(log.text.find("(image.bdb) offset "), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(": column T.Odd: unknown type " + std::to_string(static_cast<int32_t>(type))),
              std::string::npos)
        << log.text;
    EXPECT_FALSE(LoadImage(db, image));  // merge mode
    EXPECT_EQ(DescribeDatabase(db), before);

    ScratchDir dir;
    const std::string file = dir / "Save.bdb";
    WriteWholeFile(file, image);
    Database loaded;
    EXPECT_FALSE(loaded.Load(file.c_str()));
    EXPECT_EQ(loaded.GetNumTables(), 0);
    EXPECT_EQ(ReadWholeFile(file), image);
  }
}

// A read that runs short in a damaged image names the chunks it was in,
// down to the table and the column.
TEST_F(DatabaseFileTest, AShortReadNamesTheTableAndColumn) {
  std::string image = TableImage(1, {Keys({3}), {"Worth", 1, COLUMN_INT, {9}, ""}});
  // The type chunk of Worth made empty: its size word says 28 bytes, and
  // its type word becomes its end marker.
  const size_t worth = image.find(std::string("Worth\0", 6));
  ASSERT_NE(worth, std::string::npos);
  const size_t type = image.find(std::string("\x21\0\0\0", 4), worth);  // chunk 33's id
  ASSERT_NE(type, std::string::npos);
  const uint32_t size = 28;
  std::memcpy(&image[type - 4], &size, 4);
  const uint32_t end = kChunkEndMarker;
  std::memcpy(&image[type + 16], &end, 4);
  LogCapture log;
  Database fresh;
  EXPECT_FALSE(LoadImage(fresh, image));
  EXPECT_NE(log.text.find("needs 4 bytes, 0 left, reading the data of chunk 33 in chunk 32 \"Worth\" in chunk 18 in chunk 16 \"T\""),
            std::string::npos)
      << log.text;

  // A name length past everything: the chunk header that holds it is named.
  std::string named = TableImage(1, {Keys({3}), {"Worth", 1, COLUMN_INT, {9}, ""}});
  const uint32_t huge = 536870940;
  std::memcpy(&named[worth - 4], &huge, 4);
  log.Clear();
  EXPECT_FALSE(LoadImage(fresh, named));
  EXPECT_NE(log.text.find("reading the header of a chunk in chunk 18 in chunk 16 \"T\""),
            std::string::npos)
      << log.text;
}

// A large database file whose top-level chunk header is broken is refused
// from its first bytes: the database runs in a block of 1 MiB and the file
// (sparse) is far larger, so reading it whole would run out of memory.
TEST_F(DatabaseFileTest, AHugeFileBrokenInItsHeaderIsRefusedFromItsHead) {
  constexpr uint32_t kFileSize = uint32_t{256} << 20;
  ScratchDir dir;
  const std::string file = dir / "Huge.bdb";
  const uint32_t head[] = {kChunkStartMarker, kFileSize, 0, 0, 0, 0x12345678};
  WriteWholeFile(file, std::string(reinterpret_cast<const char*>(head), sizeof head));
  ASSERT_EQ(::truncate(file.c_str(), kFileSize), 0);
  const uint32_t savedMode = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "bounded database");
    LogCapture log;
    Database huge(&block);
    EXPECT_FALSE(huge.Load(file.c_str()));
    EXPECT_EQ(huge.GetNumTables(), 0);
    EXPECT_NE(log.text.find("(" + file + ") offset 20: no chunk data marker: 0x12345678"), std::string::npos)
        << log.text;
    EXPECT_EQ(log.text.find("no memory"), std::string::npos) << log.text;
  }
  MemoryBlockGlobalMode = savedMode;
}

// A small packed file that inflates to far more than its loader takes is
// refused at a bounded cost: a database whose root goes on past its table
// list with 256 MiB of int items, or holds a chunk the loader does not take
// of as many, is refused once 16 MiB of it are left unread, having brought
// in at most 64 MiB, and the database stays as it was.
TEST_F(DatabaseFileTest, APackedFileOfWhatTheLoaderDoesNotTakeIsRefusedEarly) {
  constexpr size_t kRaw = size_t{256} << 20;
  // The image of no table, its root made to state kRaw bytes and cut
  // before its end marker.
  std::string head = BuildImage([](ChunkWriter& w) {
    w.BeginChunk(0, "brimlox database");
    WriteU32Chunk(w, 2, 1);
    w.BeginChunk(1);
    w.WriteInt(0);
    w.WriteEnd();
    w.EndChunk();
    w.EndChunk();
  });
  head.resize(head.size() - 4);
  const uint32_t rawSize = static_cast<uint32_t>(kRaw);
  std::memcpy(&head[4], &rawSize, 4);
  // A chunk 99 from there to the root's end marker.
  const uint32_t unknown[] = {kChunkStartMarker, static_cast<uint32_t>(kRaw - head.size() - 4), 99, 0, 0,
                              kChunkDataMarker};
  const uint32_t item[] = {kChunkIntMarker, 5};
  const std::string items(reinterpret_cast<const char*>(item), sizeof item);
  const struct {
    const char* what;
    std::string head;
  } cases[] = {{"items after the table list", head},
               {"a chunk not taken", head + std::string(reinterpret_cast<const char*>(unknown), sizeof unknown)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string file = dir / "Bomb.bdb";
    WriteWholeFile(file, PackedContainer(c.head, kRaw, items));
    const std::string before = DescribeDatabase(db);
    LogCapture log;
    EXPECT_FALSE(db.Load(file.c_str()));
    EXPECT_NE(log.text.find("bytes of chunks and items left unread, more than the 16777216"), std::string::npos)
        << log.text;
    EXPECT_EQ(DescribeDatabase(db), before);
    ChunkReader reader;
    ASSERT_EQ(reader.Open(file.c_str()), 0);
    Database fresh;
    EXPECT_FALSE(fresh.ReadChunks(reader));
    EXPECT_LE(reader.BytesBroughtIn(), size_t{64} << 20);
  }
}

// Every truncation and every flipped byte of a real image: the load either
// fails and leaves the database as it was, or succeeds; never a fault.
TEST_F(DatabaseFileTest, TruncatedAndCorruptedImages) {
  std::string image = ImageOf(db, false);
  std::string before = DescribeDatabase(db);
  LogCapture quiet;
  auto check = [&](const std::string& bytes) {
    Database fresh;
    if (!LoadImage(fresh, bytes)) {
      EXPECT_EQ(fresh.GetNumTables(), 0);
    }
    Database target;
    BuildSettingsDatabase(target);
    if (!LoadImage(target, bytes)) {
      EXPECT_EQ(DescribeDatabase(target), before);
    }
  };
  for (size_t n = 0; n < image.size(); n += 3) check(image.substr(0, n));
  for (size_t i = 0; i < image.size(); ++i) {
    std::string bytes = image;
    bytes[i] = static_cast<char>(bytes[i] ^ 0x41);
    check(bytes);
  }
  std::string packed = ImageOf(db, true);
  for (size_t n = 0; n < packed.size(); n += 5) check(packed.substr(0, n));
}

}  // namespace

// A file of several megabytes (read straight from the file into the
// columns) comes back value for value, with texts that shrank in place, a
// list column, a deleted row and a key far above the row count; cut short,
// it is refused and changes nothing.
TEST_F(DatabaseFileTest, LargeFilesRoundTripAndRefuseTruncation) {
  ScratchDir dir;
  Database big;
  Table* t = big.AddTable("Chevaux", 3);
  const char* names[] = {"ID", "Age", "Forme", "Nom", "Places"};
  const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING, COLUMN_INT_LIST};
  ASSERT_TRUE(t->CreateColumns(5));
  t->SetMaxColumnId(4);
  for (int32_t c = 0; c < 5; ++c) {
    t->SetColumnName(c, names[c]);
    t->SetColumnType(c, types[c]);
    t->SetColumnId(c, c);
  }
  const int32_t rows = 150000;
  for (int32_t i = 0; i < rows; ++i) {
    int32_t row = t->AddRow(i == rows - 1 ? 4000000 : 0);
    ASSERT_GE(row, 0);
    t->GetColumn(1)->SetInt(row, i * 7);
    t->GetColumn(2)->SetFloat(row, static_cast<float>(i) * 0.25f);
    std::string text = "horse-" + std::to_string(i);
    if (i % 3 == 0) t->GetColumn(3)->SetString(row, (text + "-with-a-longer-name").c_str());
    t->GetColumn(3)->SetString(row, text.c_str());  // shrinks every third slot
    t->GetColumn(4)->SetListSize(row, i % 4);
    for (int32_t k = 0; k < i % 4; ++k) t->GetColumn(4)->SetListInt(row, k, i + k);
  }
  t->DeleteRow(10, ROW_INDEX);
  big.Update();
  const int32_t kept = t->GetNumRows();
  ASSERT_EQ(kept, rows - 1);

  for (int compress = 0; compress < 2; ++compress) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    std::string file = dir / (compress ? "BigPacked.bdb" : "Big.bdb");
    ASSERT_TRUE(big.Save(file.c_str(), compress));
    if (!compress) {
      EXPECT_GT(ReadWholeFile(file).size(), size_t{4} << 20);
    }
    Database loaded;
    ASSERT_TRUE(loaded.Load(file.c_str()));
    Table* l = loaded.GetDatabaseTableByName("Chevaux");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->GetNumRows(), kept);
    for (int32_t r = 0; r < kept; ++r) {
      ASSERT_EQ(l->GetColumn(0)->GetInt(r), t->GetColumn(0)->GetInt(r)) << r;
      ASSERT_EQ(l->GetColumn(1)->GetInt(r), t->GetColumn(1)->GetInt(r)) << r;
      ASSERT_EQ(l->GetColumn(2)->GetFloat(r), t->GetColumn(2)->GetFloat(r)) << r;
      ASSERT_STREQ(l->GetColumn(3)->GetString(r), t->GetColumn(3)->GetString(r)) << r;
      ASSERT_EQ(l->GetColumn(4)->GetListSize(r), t->GetColumn(4)->GetListSize(r)) << r;
      for (int32_t k = 0; k < l->GetColumn(4)->GetListSize(r); ++k)
        ASSERT_EQ(l->GetColumn(4)->GetListInt(r, k), t->GetColumn(4)->GetListInt(r, k));
    }
    EXPECT_EQ(l->GetMaxKey(), 4000000);
    EXPECT_EQ(l->KeyToRow(4000000), kept - 1);
    EXPECT_EQ(l->KeyToRow(11), -1);  // the deleted row's key
    EXPECT_EQ(l->KeyToRow(12), 10);
    EXPECT_EQ(l->RowToKey(l->AddRow(0)), 11);

    // The same bytes cut short are refused, leaving the database as it was.
    std::string bytes = ReadWholeFile(file);
    std::string cut = dir / "Cut.bdb";
    WriteWholeFile(cut, bytes.substr(0, bytes.size() * 2 / 3));
    LogCapture log;
    EXPECT_FALSE(loaded.Load(cut.c_str()));
    EXPECT_EQ(loaded.GetDatabaseTableByName("Chevaux")->GetNumRows(), kept + 1);
    // The compressed file says how much of it is missing.
    if (compress) {
      EXPECT_NE(log.text.find("but only"), std::string::npos) << log.text;
    }
  }

  // The compressed file is the plain file's bytes packed in one go.
  const std::string plain = ReadWholeFile(dir / "Big.bdb");
  ASSERT_TRUE(big.Save((dir / "BigPacked.bdb").c_str(), 1));
  const std::string repacked = dir / "Repacked.bdb";
  ChunkWriter writer;
  ASSERT_EQ(writer.Open(repacked.c_str(), 1, 0), 0);
  ASSERT_EQ(writer.PackFinished(plain.data(), plain.size()), 0);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_TRUE(ReadWholeFile(dir / "BigPacked.bdb") == ReadWholeFile(repacked));
}

// A large compressed file loads value for value, also when packed by zlib
// itself; damage anywhere (a
// packed byte, the checksum, a cut) fails the load with its reason and
// changes nothing.
TEST_F(DatabaseFileTest, LargeCompressedFilesRefuseDamage) {
  ScratchDir dir;
  Database big;
  Table* t = big.AddTable("Gains", 1);
  ASSERT_TRUE(t->CreateColumns(3));
  t->SetMaxColumnId(2);
  const char* names[] = {"ID", "Gains", "Nom"};
  const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_STRING};
  for (int32_t c = 0; c < 3; ++c) {
    t->SetColumnName(c, names[c]);
    t->SetColumnType(c, types[c]);
    t->SetColumnId(c, c);
  }
  const int32_t rows = 1100000;
  uint32_t x = 99;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t row = t->AddRow(0);
    x = x * 1103515245u + 12345u;
    t->GetColumn(1)->SetInt(row, static_cast<int32_t>(x));
    if (i % 1000 == 0) t->GetColumn(2)->SetString(row, ("horse-" + std::to_string(x % 9973)).c_str());
  }
  const std::string packedFile = dir / "Packed.bdb", plainFile = dir / "Plain.bdb";
  ASSERT_TRUE(big.Save(packedFile.c_str(), 1));
  ASSERT_TRUE(big.Save(plainFile.c_str(), 0));
  const std::string packed = ReadWholeFile(packedFile), plain = ReadWholeFile(plainFile);
  ASSERT_GT(plain.size(), 1024u * 1024u) << "larger than the game's largest save";

  // The plain container packed in one zlib call, as other tools write it.
  std::string single(compressBound(static_cast<uLong>(plain.size())) + kCompressedHeaderSize, '\0');
  uLongf singleSize = static_cast<uLongf>(single.size() - kCompressedHeaderSize);
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&single[kCompressedHeaderSize]), &singleSize,
                      reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 6),
            Z_OK);
  single.resize(kCompressedHeaderSize + singleSize);
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(plain.size()),
                              static_cast<uint32_t>(singleSize)};
  std::memcpy(&single[0], header, sizeof header);

  // A byte of stored noise changed (inflates, with the wrong checksum) and
  // the first block header, before the key column, given the block type
  // that deflate reserves (does not inflate).
  std::string flipped = packed, badSum = packed, badBlock = packed;
  flipped[packed.size() * 3 / 5] ^= 0x5A;
  badBlock[kCompressedHeaderSize + 2] |= 0x06;
  badSum[packed.size() - 2] ^= 0x01;
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // null: it loads
  } cases[] = {{"packed", packed, nullptr},
               {"packed by zlib", single, nullptr},
               {"a packed byte changed", flipped, "incorrect data check"},
               {"a block header spoilt", badBlock, "damaged zlib data"},
               {"the checksum changed", badSum, "incorrect data check"},
               {"cut short", packed.substr(0, packed.size() / 2), "but only"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir / "Case.bdb";
    WriteWholeFile(file, c.bytes);
    // A failed load leaves what was loaded before (a load into an empty
    // database adopts the file's tables, one into a full one merges).
    Database loaded;
    if (c.reason != nullptr) {
      ASSERT_NE(loaded.AddTable("Old", 1), nullptr);
    }
    LogCapture log;
    if (c.reason == nullptr) {
      ASSERT_TRUE(loaded.Load(file.c_str())) << log.text;
      const Table* l = loaded.GetDatabaseTableByName("Gains");
      ASSERT_NE(l, nullptr);
      ASSERT_EQ(l->GetNumRows(), rows);
      for (int32_t r = 0; r < rows; ++r) {
        ASSERT_EQ(l->GetColumn(1)->GetInt(r), t->GetColumn(1)->GetInt(r)) << r;
        ASSERT_STREQ(l->GetColumn(2)->GetString(r), t->GetColumn(2)->GetString(r)) << r;
      }
    } else {
      EXPECT_FALSE(loaded.Load(file.c_str()));
      EXPECT_NE(log.text.find(c.reason), std::string::npos) << log.text;
      EXPECT_NE(loaded.GetDatabaseTableByName("Old"), nullptr) << "a failed load changes nothing";
      EXPECT_EQ(loaded.GetDatabaseTableByName("Gains"), nullptr);
    }
  }
}

// Another program cuts a large file short and writes it back while it
// loads, for a fixed number of loads: every load either reads the whole
// database or fails with a log line giving its reason, leaving the database
// in memory as it was.
TEST_F(DatabaseFileTest, LoadsRacingAWriterThatCutsTheFileNeverDie) {
  ScratchDir dir;
  Database big;
  Table* t = big.AddTable("Chevaux", 3);
  ASSERT_TRUE(t->CreateColumns(2));
  t->SetMaxColumnId(1);
  t->SetColumnName(0, "ID");
  t->SetColumnType(0, COLUMN_INT);
  t->SetColumnId(0, 0);
  t->SetColumnName(1, "Nom");
  t->SetColumnType(1, COLUMN_STRING);
  t->SetColumnId(1, 1);
  const int32_t rows = 150000;
  for (int32_t i = 0; i < rows; ++i) {
    int32_t row = t->AddRow(0);
    ASSERT_GE(row, 0);
    t->GetColumn(1)->SetString(row, ("horse-" + std::to_string(i) + "-with-a-longer-name").c_str());
  }
  big.Update();
  const std::string file = dir / "Big.bdb";
  ASSERT_TRUE(big.Save(file.c_str(), false));
  const std::string bytes = ReadWholeFile(file);
  ASSERT_GT(bytes.size(), size_t{4} << 20);

  Database loaded;
  ASSERT_TRUE(loaded.Load(file.c_str()));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Cut to a third, then the whole file again, over and over.
    for (uint32_t round = 0; !done.load(); ++round) {
      if (::truncate(file.c_str(), static_cast<off_t>(bytes.size() / 3)) != 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(300 + round % 7 * 150));
      FILE* out = std::fopen(file.c_str(), "r+b");
      if (out == nullptr) break;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
      std::this_thread::sleep_for(std::chrono::microseconds(200 + round % 5 * 100));
    }
  });
  int failed = 0;
  for (int round = 0; round < 24; ++round) {
    LogCapture log;
    if (loaded.Load(file.c_str())) {
      ASSERT_EQ(loaded.GetDatabaseTableByName("Chevaux")->GetNumRows(), rows);
      continue;
    }
    ++failed;
    EXPECT_TRUE(log.text.find("nothing was loaded") != std::string::npos ||
                log.text.find("cannot load") != std::string::npos)
        << log.text;
    EXPECT_EQ(loaded.GetDatabaseTableByName("Chevaux")->GetNumRows(), rows) << "a failed load changes nothing";
  }
  done = true;
  writer.join();
  std::printf("%d of 24 loads met a cut file\n", failed);
}
