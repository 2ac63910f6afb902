/*
 * Drives the script-facing database natives through NativeHarness. Each test calls natives by name
 * with script values and checks their results, the rows of the fixture database, and the lines
 * written to the log. The calls cover databases, subsets, tables, cells reached by dotted paths
 * through foreign keys, queries, joins, and saving and loading files. A bad call must return a
 * neutral value and log why, with reports capped per native. Row arguments come as a mode followed
 * by the row; as these tests use them, mode 0 is an index, 1 a key and 2 a sorted index.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstdio>
#include <memory>
#include <string>

#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "database/TableSubset.h"
#include "database/DatabaseNatives.h"
#include "tests/core/ScratchDir.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/database/ImageBytes.h"
#include "tests/script/NativeHarness.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

// Short builders for script arguments of int, float and text type.
ScriptValue I(int32_t v) { return IntValue(v); }
ScriptValue F(float v) { return FloatValue(v); }
ScriptValue T(const char* s) { return TextValue(s); }

// A manager holding the settings database of the database tests as handle 1
// ("Local DB": SoundDevice, Options, VideoMode), with every database native
// declared and bound.
class DatabaseNativesTest : public ValuePoolFixture {
protected:
  // Every native name from DatabaseNatives::Table is declared on the harness before
  // DatabaseNatives is built over the harness VM and the manager;
  // RegistersEveryNativeButTheNetworkOnes checks that each name ends up bound.
  void SetUp() override {
    ValuePoolFixture::SetUp();
    manager_ = std::make_unique<DatabaseManager>();
    db_ = manager_->CreateDatabase("Local DB");
    BuildSettingsDatabase(*manager_->AsDatabase(db_));
    int count = 0;
    const DatabaseNatives::Entry* table = DatabaseNatives::Table(&count);
    for (int i = 0; i < count; ++i) natives_.Declare({table[i].name});
    holder_ = std::make_unique<DatabaseNatives>(&natives_.Vm(), manager_.get());
  }
  // holder_ keeps a raw pointer to the manager, so it is destroyed first.
  void TearDown() override {
    holder_.reset();
    manager_.reset();
    ValuePoolFixture::TearDown();
  }

  // Each helper calls a native by name and reads its result as an int, a float or a text.
  int32_t Int(const char* name, std::initializer_list<ScriptValue> args) { return natives_.CallInt(name, args); }
  float Float(const char* name, std::initializer_list<ScriptValue> args) { return natives_.CallFloat(name, args); }
  std::string Text(const char* name, std::initializer_list<ScriptValue> args) {
    return natives_.CallText(name, args);
  }
  // The Options table of the fixture database, for checking its rows directly.
  Table* Options() { return manager_->AsDatabase(db_)->GetDatabaseTableByName("Options"); }

  NativeHarness natives_;
  std::unique_ptr<DatabaseManager> manager_;
  std::unique_ptr<DatabaseNatives> holder_;
  int32_t db_ = 0;
  // Collects what the natives log. Take returns the text gathered since the previous Take, so
  // tests call it once to discard earlier lines before the call they check.
  NativeLog log_;
};

TEST_F(DatabaseNativesTest, RegistersEveryNativeButTheNetworkOnes) {
  int count = 0;
  const DatabaseNatives::Entry* table = DatabaseNatives::Table(&count);
  // The table has 111 entries, all of them bound, and none of the five network synchronisation
  // natives is among them.
  EXPECT_EQ(count, 111);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(natives_.IsBound(table[i].name)) << table[i].name;
  for (int i = 0; i < count; ++i) {
    for (const char* sync : {"Database_Send", "Database_Receive", "Database_BeginSynchronize",
                             "Database_SendSynchronization", "Database_ReceiveSynchronization"})
      EXPECT_STRNE(table[i].name, sync);
  }
  // NullText is the text that string reads give when the join handle names nothing.
  EXPECT_STREQ(holder_->NullText(), "#NULL#");
}

TEST_F(DatabaseNativesTest, DatabasesAndSubsetsByHandle) {
  // Database_Find gives -1 for an unknown name. The new database gets handle 2, after db_'s 1.
  EXPECT_EQ(Int("Database_Find", {T("Local DB")}), db_);
  EXPECT_EQ(Int("Database_Find", {T("nothing")}), -1);
  int32_t d = Int("Database_Constructor", {T("Other")});
  EXPECT_EQ(d, 2);
  EXPECT_EQ(Int("Database_Find", {T("Other")}), d);
  EXPECT_EQ(Int("DatabaseManager_GetNumActiveDatabases", {}), 2);
  EXPECT_EQ(Text("Database_GetName", {I(d)}), "Other");
  // On handle 0, which names nothing, the table count is 0.
  EXPECT_EQ(Int("Database_GetNumTables", {I(db_)}), 3);
  EXPECT_EQ(Int("Database_GetNumTables", {I(0)}), 0);

  // The copy has all three tables. A copy of handle 77, which names nothing, gives -1.
  int32_t copy = Int("Database_CopyConstructor", {T("Copy"), I(db_)});
  EXPECT_EQ(Int("Database_GetNumTables", {I(copy)}), 3);
  EXPECT_EQ(Int("Database_GetIntData", {I(copy), T("Options.ConfigVideo"), I(ROW_KEY), I(1)}), 32);
  EXPECT_EQ(Int("Database_CopyConstructor", {T("none"), I(77)}), -1);

  // A subset of a bad handle gives -1. A subset counts one table for each table it selects.
  int32_t s = Int("Subset_Constructor", {T("Sub"), I(db_)});
  EXPECT_EQ(Int("Subset_Constructor", {T("none"), I(-3)}), -1);
  Int("Subset_SelectTable", {I(s), T("Options")});
  EXPECT_EQ(Int("Database_GetNumTables", {I(s)}), 1);
  EXPECT_EQ(Text("Database_GetName", {I(s)}), "");  // a subset is not a database
  Int("Table_SetName", {I(s), I(0), T("VideoMode")});  // selects it too
  EXPECT_EQ(Int("Database_GetNumTables", {I(s)}), 2);
  EXPECT_EQ(Text("Table_GetName", {I(s), I(1)}), "VideoMode");

  // The subset dies with its database; the handles are not reused for new
  // objects.
  Int("Database_Destructor", {I(db_)});
  // The subset now names nothing. The two left are Other and Copy, so the count is 2, and 3 once
  // Again is made.
  EXPECT_EQ(Int("Database_GetNumTables", {I(s)}), 0);
  EXPECT_EQ(Int("DatabaseManager_GetNumActiveDatabases", {}), 2);
  int32_t again = Int("Database_Constructor", {T("Again")});
  EXPECT_NE(again, db_);
  EXPECT_NE(again, s);
  EXPECT_EQ(Int("Database_Find", {T("Local DB")}), -1);
  Int("Subset_Destructor", {I(s)});  // stale: nothing
  EXPECT_EQ(Int("DatabaseManager_GetNumActiveDatabases", {}), 3);
}

TEST_F(DatabaseNativesTest, CellsByPath) {
  // Mode before row: the Options row with key 1.
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(1), I(1)}), 32);
  // Each step of a path after a column follows a foreign key. Options row 0 has fkIDSoundDevice 2,
  // and SoundDevice key 2 is its second row, with GUID {B2-22} and Gain 0.25 * 2 = 0.5.
  EXPECT_EQ(Text("Database_GetStringData", {I(db_), T("Options.fkIDSoundDevice.SoundDevice.GUID1"), I(0), I(0)}),
            "{B2-22}");
  EXPECT_FLOAT_EQ(Float("Database_GetFloatData", {I(db_), T("Options.fkIDSoundDevice.SoundDevice.Gain"), I(0), I(0)}),
                  0.5f);
  // VideoMode key 6 was built with 3 list entries, 20, 21 and 22, so entry 2 is 22.
  EXPECT_EQ(Int("Database_GetListSizeData", {I(db_), T("Options.fkIDVideoMode.VideoMode.Sizes_ilist"), I(0), I(0)}),
            3);
  EXPECT_EQ(Int("Database_GetListIntData", {I(db_), T("Options.fkIDVideoMode.VideoMode.Sizes_ilist"), I(0), I(0),
                                            I(2)}),
            22);
  // The volumes of Options row 0 are 0, 0.5 and 1.0, so entry 1 is 0.5.
  EXPECT_FLOAT_EQ(Float("Database_GetListFloatData", {I(db_), T("Options.Volumes_flist"), I(0), I(0), I(1)}), 0.5f);

  // Writes go through the same paths: ConfigVideo of index 1, the Gain of SoundDevice key 2
  // through the foreign key, and Titre at sorted index 0. They also give a list of size 2 to
  // Options index 1, which had no volumes, and write entry 0 of VideoMode key 6.
  Int("Database_SetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(1), I(24)});
  Int("Database_SetFloatData", {I(db_), T("Options.fkIDSoundDevice.SoundDevice.Gain"), I(0), I(0), F(2.5f)});
  Int("Database_SetStringData", {I(db_), T("Options.Titre"), I(2), I(0), T("sorted")});
  Int("Database_SetListSize", {I(db_), T("Options.Volumes_flist"), I(0), I(1), I(2)});
  Int("Database_SetListFloatData", {I(db_), T("Options.Volumes_flist"), I(0), I(1), I(1), F(7.0f)});
  Int("Database_SetListIntData", {I(db_), T("Options.fkIDVideoMode.VideoMode.Sizes_ilist"), I(0), I(0), I(0),
                                  I(99)});
  // Reads by other routes see the writes: SoundDevice key 2 read directly, sorted index 0 read
  // back as index 0, and VideoMode key 6 reached without going through Options.
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(1)}), 24);
  EXPECT_FLOAT_EQ(Float("Database_GetFloatData", {I(db_), T("SoundDevice.Gain"), I(1), I(2)}), 2.5f);
  EXPECT_EQ(Text("Database_GetStringData", {I(db_), T("Options.Titre"), I(0), I(0)}), "sorted");
  EXPECT_FLOAT_EQ(Float("Database_GetListFloatData", {I(db_), T("Options.Volumes_flist"), I(0), I(1), I(1)}), 7.0f);
  EXPECT_EQ(Int("Database_GetListIntData", {I(db_), T("VideoMode.Sizes_ilist"), I(1), I(6), I(0)}), 99);
  // Drops what the writes logged, so the next check starts from an empty log.
  log_.Take();

  // A foreign key of 0 reaches no cell: neutral, not a bad call.
  EXPECT_EQ(Text("Database_GetStringData", {I(db_), T("Options.fkIDSoundDevice.SoundDevice.GUID1"), I(0), I(1)}),
            "");
  EXPECT_EQ(log_.Take(), "");
  // A row the first table lacks, an unknown first table, a bad handle, a
  // wrong type, a missing argument: neutral and logged.
  struct Case {
    std::initializer_list<ScriptValue> args;
    const char* logged;
  };
  // Options has keys 1 and 2 only.
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(1), I(9)}), 0);
  EXPECT_NE(log_.Take().find("key 9 names no row of table Options"), std::string::npos);
  // The row index at the row count is one past the table: read and written
  // nowhere.
  const int32_t rows = Options()->GetNumRows();
  const std::string pastTheEnd = "index " + std::to_string(rows) + " names no row of table Options";
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(rows)}), 0);
  EXPECT_NE(log_.Take().find(pastTheEnd), std::string::npos);
  // The write past the end is refused too and adds no row.
  Int("Database_SetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(rows), I(5)});
  EXPECT_NE(log_.Take().find(pastTheEnd), std::string::npos);
  EXPECT_EQ(Options()->GetNumRows(), rows);
  // An unknown first table, an unused database handle, a number where the path text belongs and a
  // set with its value missing each log their own message.
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Nope.ConfigVideo"), I(0), I(0)}), 0);
  EXPECT_NE(log_.Take().find("starts with no table"), std::string::npos);
  EXPECT_EQ(Int("Database_GetIntData", {I(5), T("Options.ConfigVideo"), I(0), I(0)}), 0);
  EXPECT_NE(log_.Take().find("database handle 5 names nothing"), std::string::npos);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), I(3), I(0), I(0)}), 0);
  EXPECT_NE(log_.Take().find("argument 2 is a int, not a text"), std::string::npos);
  Int("Database_SetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(0)});
  EXPECT_NE(log_.Take().find("argument 5 (int) is missing"), std::string::npos);
  // An int given where the float belongs is refused. The reads that follow show Gain still at 2.5
  // and index 0 still at 32, untouched by the failed calls.
  Int("Database_SetFloatData", {I(db_), T("Options.fkIDSoundDevice.SoundDevice.Gain"), I(0), I(0), I(3)});
  EXPECT_NE(log_.Take().find("not a float"), std::string::npos);
  EXPECT_FLOAT_EQ(Float("Database_GetFloatData", {I(db_), T("SoundDevice.Gain"), I(1), I(2)}), 2.5f);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(0)}), 32);
}

TEST_F(DatabaseNativesTest, TablesAndColumns) {
  const int32_t kOptions = 1;
  // Table indices follow creation order: SoundDevice 0, Options 1, VideoMode 2. Table index 3 and
  // Options column 6 name nothing and give empty text.
  EXPECT_EQ(Text("Table_GetName", {I(db_), I(kOptions)}), "Options");
  EXPECT_EQ(Text("Table_GetName", {I(db_), I(3)}), "");
  EXPECT_EQ(Int("Table_GetIndexFromName", {I(db_), T("VideoMode")}), 2);
  EXPECT_EQ(Int("Table_GetIndexFromName", {I(db_), T("Nope")}), -1);
  // On handle 0 the index is 0, not the -1 given for an unknown name.
  EXPECT_EQ(Int("Table_GetIndexFromName", {I(0), T("VideoMode")}), 0);
  EXPECT_EQ(Text("Column_GetName", {I(db_), I(kOptions), I(4)}), "Titre");
  EXPECT_EQ(Text("Column_GetName", {I(db_), I(kOptions), I(6)}), "");
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(kOptions)}), 2);

  // The new row takes index 2 and the next key, 3. Table_GetRow converts between row modes, here
  // from index 2 to a key.
  int32_t row = Int("Table_AddRow", {I(db_), I(kOptions)});
  EXPECT_EQ(row, 2);
  EXPECT_EQ(Int("Table_GetRow", {I(db_), I(kOptions), I(2), I(0), I(1)}), 3);  // its key
  EXPECT_EQ(Int("Table_IsKey", {I(db_), I(kOptions), I(3)}), 1);
  EXPECT_EQ(Int("Table_IsKey", {I(db_), I(kOptions), I(4)}), 0);
  // Gives the new row ConfigVideo 8, so after the copy below the sort sees 32, 16, 8 and 32.
  Options()->GetColumn(1)->SetInt(2, 8);

  // Copy row 0 into a new row: every column but the key.
  int32_t copied = Int("Table_AddAndCopyRow", {I(db_), I(kOptions), I(db_), I(kOptions), I(0)});
  EXPECT_EQ(copied, 3);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(3)}), 32);
  EXPECT_EQ(Text("Database_GetStringData", {I(db_), T("Options.Titre"), I(0), I(3)}), "Zandrel");
  // Source row 40 does not exist, so the call gives -1 and adds no row, leaving 4.
  EXPECT_EQ(Int("Table_AddAndCopyRow", {I(db_), I(kOptions), I(db_), I(kOptions), I(40)}), -1);
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(kOptions)}), 4);

  // Sorting: an unknown table is -1, an unknown column sorts nothing.
  EXPECT_EQ(Int("Table_GetSortDirection", {I(db_), I(kOptions)}), 1);
  EXPECT_EQ(Int("Table_Sort", {I(db_), T("Nope"), T("ConfigVideo"), I(1)}), -1);
  EXPECT_EQ(Int("Table_Sort", {I(db_), T("Options"), T("Nope"), I(-1)}), 0);
  EXPECT_EQ(Int("Table_GetRow", {I(db_), I(kOptions), I(0), I(2), I(0)}), 0);
  EXPECT_EQ(Int("Table_Sort", {I(db_), T("Options"), T("ConfigVideo"), I(-1)}), 0);
  EXPECT_EQ(Int("Table_GetSortDirection", {I(db_), I(kOptions)}), -1);
  // ConfigVideo: 32, 16, 8, 32 -> sorted descending rows 0, 3, 1, 2.
  EXPECT_EQ(Int("Table_GetRow", {I(db_), I(kOptions), I(2), I(2), I(0)}), 1);
  EXPECT_EQ(Int("Table_GetRow", {I(db_), I(kOptions), I(3), I(2), I(0)}), 2);

  // Reset takes the mode before the row.
  Int("Table_ResetRow", {I(db_), I(kOptions), I(ROW_KEY), I(4)});
  // Key 4 is the copied row 3. Resetting it brings its ConfigVideo to 0, while key 1 keeps 32.
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(1), I(4)}), 0);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(1), I(1)}), 32);

  // Deletes key 3, which is row 2, and then sorted index 0. The rows are counted after
  // Database_Update: 2 are left, without key 1.
  Int("Table_DeleteRowFromKey", {I(db_), I(kOptions), I(3)});
  Int("Table_DeleteRowFromSortedIndex", {I(db_), I(kOptions), I(0)});  // row 0, key 1
  Int("Database_Update", {I(db_)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(kOptions)}), 2);
  EXPECT_EQ(Int("Table_IsKey", {I(db_), I(kOptions), I(1)}), 0);
  // Database_DeleteNow likewise comes before the count, which leaves 1 row.
  Int("Table_DeleteRowFromIndex", {I(db_), I(kOptions), I(0)});
  Int("Database_DeleteNow", {I(db_)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(kOptions)}), 1);

  // Deleting every row leaves the result value alone.
  ScriptValue r = natives_.Call("Table_DeleteAllRows", {I(db_), I(kOptions)});
  EXPECT_EQ(r.Type(), SVT_NONE);
  Int("Database_Update", {I(db_)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(kOptions)}), 0);
}

TEST_F(DatabaseNativesTest, TablesOfASubset) {
  int32_t s = Int("Subset_Constructor", {T("Sub"), I(db_)});
  Int("Subset_SelectTable", {I(s), T("SoundDevice")});
  // The pattern G* selects GUID1 and Gain, which appear as columns 1 and 2. No rows are selected
  // until SelectAllRows brings in all 3.
  Int("TableSubset_SelectColumns", {I(s), I(0), T("G*")});
  EXPECT_EQ(Text("Column_GetName", {I(s), I(0), I(1)}), "GUID1");
  EXPECT_EQ(Text("Column_GetName", {I(s), I(0), I(2)}), "Gain");
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 0);
  Int("TableSubset_SelectAllRows", {I(s), I(0)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 3);
  // By key and by sorted index only on a database; by index through the view.
  Int("Table_DeleteRowFromKey", {I(s), I(0), I(1)});
  Int("Table_DeleteRowFromSortedIndex", {I(s), I(0), I(0)});
  Int("Database_Update", {I(db_)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(0)}), 3);
  Int("Table_DeleteRowFromIndex", {I(s), I(0), I(0)});
  Int("Database_Update", {I(db_)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(0)}), 2);
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 2);
  // A row added through the view is selected in it.
  int32_t added = Int("Table_AddAndCopyRow", {I(s), I(0), I(db_), I(0), I(1)});
  EXPECT_EQ(added, 2);
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 3);
  EXPECT_EQ(Text("Database_GetStringData", {I(db_), T("SoundDevice.GUID1"), I(0), I(2)}), "{C3-33}");
  // Clearing empties the view but leaves the database rows. On a plain database handle it does
  // nothing.
  Int("DatabaseSubset_Clear", {I(s)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 0);
  Int("DatabaseSubset_Clear", {I(db_)});  // not a subset: nothing
  EXPECT_EQ(Int("Table_GetNumRows", {I(db_), I(0)}), 3);
}

TEST_F(DatabaseNativesTest, Queries) {
  int32_t s = Int("Subset_Constructor", {T("Sub"), I(db_)});
  Int("Subset_SelectTable", {I(s), T("Options")});
  Int("Subset_SelectTable", {I(s), T("VideoMode")});
  // A query needs a subset, so the constructor gives -1 on a database; the first dynamic handle is
  // 256.
  EXPECT_EQ(Int("Query_Constructor", {I(db_)}), -1);
  int32_t q = Int("Query_Constructor", {I(s)});
  EXPECT_EQ(q, 256);
  Int("Query_SelectTable", {I(q), T("Options")});
  // This selection follows Options.fkIDVideoMode into VideoMode. ConfigVideo > 20 keeps Options
  // row 0 (32, not 16), and its foreign key 6 brings in VideoMode key 6, so each table of the
  // subset has one row.
  Int("Query_SelectTable", {I(q), T("Options.fkIDVideoMode.VideoMode")});
  Int("Query_SelectWhereIntGreaterThan", {I(q), T("Options.ConfigVideo"), I(20)});
  Int("Query_Execute", {I(q)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 1);
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(1)}), 1);
  EXPECT_EQ(Int("Table_GetRow", {I(s), I(1), I(0), I(0), I(1)}), 6);
  // Conditions were dropped by the run; text and float conditions.
  Int("DatabaseSubset_Clear", {I(s)});
  Int("Query_SelectWhereStringEqual", {I(q), T("Options.Titre"), T("second")});
  // A float condition on the int column ConfigVideo; the test asserts only that at most one row
  // results.
  Int("Query_SelectWhereFloatLessThan", {I(q), T("Options.ConfigVideo"), F(1.0f)});  // int column
  Int("Query_Execute", {I(q)});
  int32_t rows = Int("Table_GetNumRows", {I(s), I(0)});
  EXPECT_LE(rows, 1);

  // A fixed slot.
  Int("DatabaseManager_SetNumQuery", {I(8)});
  // Query_Create puts a query on s into fixed slot 3 of the 8, and handle 3 then works with the
  // other query natives. Titre differing from second keeps only row 0, which is key 1.
  Int("Query_Create", {I(3), I(s)});
  Int("DatabaseSubset_Clear", {I(s)});
  Int("Query_SelectTable", {I(3), T("Options")});
  Int("Query_SelectWhereStringDifferent", {I(3), T("Options.Titre"), T("second")});
  Int("Query_Execute", {I(3)});
  EXPECT_EQ(Int("Table_GetNumRows", {I(s), I(0)}), 1);
  EXPECT_EQ(Int("Table_GetRow", {I(s), I(0), I(0), I(0), I(1)}), 1);

  log_.Take();
  Int("Query_Destructor", {I(3)});  // fixed slots are not destroyed
  EXPECT_NE(manager_->GetQuery(3), nullptr);
  EXPECT_NE(log_.Take().find("fixed slot"), std::string::npos);
  // The dynamic query is destroyed, so its handle is logged as naming nothing, and slot 256 goes
  // to the next query made.
  Int("Query_Destructor", {I(q)});
  EXPECT_EQ(manager_->GetQuery(q), nullptr);
  Int("Query_Execute", {I(q)});
  EXPECT_NE(log_.Take().find("query handle 256 names nothing"), std::string::npos);
  EXPECT_EQ(Int("Query_Constructor", {I(s)}) & DatabaseManager::kSlotMask, 256);
}

TEST_F(DatabaseNativesTest, JoinsReadWriteSearchAndSort) {
  const char* path = "Options.fkIDVideoMode.VideoMode.Value";
  // The first join gets handle 1; on handle 0 the constructor gives 0.
  int32_t j = Int("Join_Constructor", {I(db_), T(path)});
  EXPECT_EQ(j, 1);
  EXPECT_EQ(Int("Join_Constructor", {I(0), T(path)}), 0);
  // Join_Find matches both path and database: the copy has the same tables but no join on it.
  EXPECT_EQ(Int("Join_Find", {T(path), I(db_)}), j);
  int32_t other = Int("Database_CopyConstructor", {T("Other"), I(db_)});
  EXPECT_EQ(Int("Join_Find", {T(path), I(other)}), 0);
  // Join_GetDesc gives the whole path, Join_GetDataDesc only its last column, and Join_GetDatabase
  // the handle the join was built on. third is handle 3, after db_ and other.
  EXPECT_EQ(Text("Join_GetDesc", {I(j)}), path);
  EXPECT_EQ(Int("Join_GetDatabase", {I(j)}), db_);
  int32_t third = Int("Database_Constructor", {T("Third")});
  EXPECT_EQ(third, 3);
  BuildSettingsDatabase(*manager_->AsDatabase(third));
  EXPECT_EQ(Int("Join_GetDatabase", {I(Int("Join_Constructor", {I(third), T("Options.ID")}))}), 3);
  // The join has one row for each Options row.
  EXPECT_EQ(Int("Join_GetNumRows", {I(j)}), 2);
  EXPECT_EQ(Text("Join_GetDataDesc", {I(j)}), "Value");

  // Options row 0, key 1, reaches VideoMode key 6 and its Value of 800.
  EXPECT_EQ(Int("Join_GetIntFromIndex", {I(j), I(0)}), 800);
  EXPECT_EQ(Int("Join_GetIntFromKey", {I(j), I(1)}), 800);
  EXPECT_EQ(Int("Join_GetIntFromIndex", {I(j), I(1)}), 0);  // foreign key 99 reaches nothing
  // The write by key goes through to VideoMode key 6. The search maps 1024 back to the Options row
  // as key 1 and index 0, gives -1 for a value it does not find, and gives 0 on handle 0.
  Int("Join_SetIntFromKey", {I(j), I(1), I(1024)});
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("VideoMode.Value"), I(1), I(6)}), 1024);
  EXPECT_EQ(Int("Join_FindKeyFromIntData", {I(j), I(1024)}), 1);
  EXPECT_EQ(Int("Join_FindIndexFromIntData", {I(j), I(1024)}), 0);
  EXPECT_EQ(Int("Join_FindKeyFromIntData", {I(j), I(5)}), -1);
  EXPECT_EQ(Int("Join_FindKeyFromIntData", {I(0), I(5)}), 0);

  // Options row 1, key 2, holds second. The write by index is read back by key, and before any
  // sort that row's sorted index is 1.
  int32_t title = Int("Join_Constructor", {I(db_), T("Options.Titre")});
  EXPECT_EQ(Int("Join_GetDataType", {I(title)}), COLUMN_STRING);
  EXPECT_EQ(Text("Join_GetStringFromIndex", {I(title), I(1)}), "second");
  Int("Join_SetStringFromIndex", {I(title), I(1), T("changed")});
  EXPECT_EQ(Text("Join_GetStringFromKey", {I(title), I(2)}), "changed");
  EXPECT_EQ(Int("Join_FindSortedStringData", {I(title), T("changed")}), 1);
  // A dead handle gives NullText, while a row past the table gives empty text.
  EXPECT_EQ(Text("Join_GetStringFromIndex", {I(0), I(0)}), "#NULL#");
  EXPECT_EQ(Text("Join_GetStringFromIndex", {I(title), I(7)}), "");

  // Sorting through the join: descending byte order puts "changed" (row 1,
  // key 2) before "Zandrel" (row 0).
  Int("Join_Sort", {I(title), I(-1)});
  EXPECT_EQ(Int("Join_GetSortDirection", {I(title)}), -1);
  EXPECT_EQ(Text("Join_GetStringFromSortedIndex", {I(title), I(0)}), "changed");
  EXPECT_EQ(Text("Join_GetStringFromSortedIndex", {I(title), I(1)}), "Zandrel");
  // Sorted index 0 converts to key 2, the row holding changed.
  EXPECT_EQ(Int("Join_GetRow", {I(title), I(0), I(2), I(1)}), 2);
  EXPECT_EQ(Int("Join_FindSortedStringData", {I(title), T("changed")}), 0);

  // The Gain rows hold 0.25, 0.5 and 0.75. Index 0 and key 1 name the same row, now 9.5, and 0.75
  // is found as key 3 and index 2.
  int32_t gain = Int("Join_Constructor", {I(db_), T("SoundDevice.Gain")});
  EXPECT_EQ(Int("Join_GetDataType", {I(gain)}), COLUMN_FLOAT);
  Int("Join_SetFloatFromIndex", {I(gain), I(0), F(9.5f)});
  EXPECT_FLOAT_EQ(Float("Join_GetFloatFromKey", {I(gain), I(1)}), 9.5f);
  EXPECT_FLOAT_EQ(Float("Join_GetFloatFromSortedIndex", {I(gain), I(0)}), 9.5f);
  EXPECT_EQ(Int("Join_FindKeyFromFloatData", {I(gain), F(0.75f)}), 3);
  EXPECT_EQ(Int("Join_FindIndexFromFloatData", {I(gain), F(0.75f)}), 2);
  EXPECT_EQ(Int("Join_FindSortedFloatData", {I(gain), F(0.75f)}), 2);
  EXPECT_EQ(Int("Join_FindSortedIntData", {I(j), I(1024)}), 1);  // row 0 sorts second now
  EXPECT_EQ(Int("Join_FindIndexFromStringData", {I(title), T("Zandrel")}), 0);
  EXPECT_EQ(Int("Join_FindKeyFromStringData", {I(title), T("Zandrel")}), 1);

  // Lists, by index and by key.
  int32_t sizes = Int("Join_Constructor", {I(db_), T("Options.fkIDVideoMode.VideoMode.Sizes_ilist")});
  EXPECT_EQ(Int("Join_GetDataType", {I(sizes)}), COLUMN_INT_LIST);
  EXPECT_EQ(Int("Join_GetListSizeFromIndex", {I(sizes), I(0)}), 3);
  Int("Join_SetListSizeFromKey", {I(sizes), I(1), I(4)});
  Int("Join_SetListIntDataFromIndex", {I(sizes), I(0), I(3), I(44)});
  EXPECT_EQ(Int("Join_GetListSizeFromKey", {I(sizes), I(1)}), 4);
  EXPECT_EQ(Int("Join_GetListIntDataFromKey", {I(sizes), I(1), I(3)}), 44);
  Int("Join_SetListIntDataFromKey", {I(sizes), I(1), I(0), I(-4)});
  EXPECT_EQ(Int("Join_GetListIntDataFromIndex", {I(sizes), I(0), I(0)}), -4);
  // Options index 1 is key 2, which had no volumes. A size of 2 gives it entries 0 and 1, one
  // written by key and one by index.
  int32_t volumes = Int("Join_Constructor", {I(db_), T("Options.Volumes_flist")});
  EXPECT_EQ(Int("Join_GetDataType", {I(volumes)}), COLUMN_FLOAT_LIST);
  Int("Join_SetListSizeFromIndex", {I(volumes), I(1), I(2)});
  Int("Join_SetListFloatDataFromKey", {I(volumes), I(2), I(1), F(1.25f)});
  Int("Join_SetListFloatDataFromIndex", {I(volumes), I(1), I(0), F(0.25f)});
  EXPECT_FLOAT_EQ(Float("Join_GetListFloatDataFromIndex", {I(volumes), I(1), I(1)}), 1.25f);
  EXPECT_FLOAT_EQ(Float("Join_GetListFloatDataFromKey", {I(volumes), I(2), I(0)}), 0.25f);
  log_.Take();
  EXPECT_EQ(Int("Join_GetListIntDataFromKey", {I(sizes), I(1), I(9)}), 0);  // the column logs it
  EXPECT_NE(log_.Take(), "");
  Int("Join_SetIntFromIndex", {I(j), I(0), I(5)});
  Int("Join_SetFloatFromKey", {I(gain), I(2), F(4.0f)});
  // Key 2 of Gain is index 1, so the write by key reads back by index.
  EXPECT_FLOAT_EQ(Float("Join_GetFloatFromIndex", {I(gain), I(1)}), 4.0f);

  // Destroyed joins name nothing, and the slot comes back under a new handle.
  Int("Join_Destructor", {I(j)});
  // A destroyed join reports 0 rows and COLUMN_NONE. The next constructor reuses slot 1 under
  // another handle, and reads through j give NullText.
  EXPECT_EQ(Int("Join_GetNumRows", {I(j)}), 0);
  EXPECT_EQ(Int("Join_GetDataType", {I(j)}), COLUMN_NONE);
  int32_t next = Int("Join_Constructor", {I(db_), T("Options.ID")});
  EXPECT_EQ(next & DatabaseManager::kSlotMask, 1);
  EXPECT_NE(next, j);
  EXPECT_EQ(Text("Join_GetStringFromKey", {I(j), I(1)}), "#NULL#");
  // Deleting the database releases its joins.
  Int("Database_Destructor", {I(db_)});
  // title was built on db_, so once db_ is destroyed it has no rows and no description.
  EXPECT_EQ(Int("Join_GetNumRows", {I(title)}), 0);
  EXPECT_EQ(Text("Join_GetDesc", {I(title)}), "");
}

// Every native, called with handles that name nothing, with arguments of the
// wrong type and with no arguments at all, gives a neutral result and a log
// line, and never faults (the sanitizer build checks that).
TEST_F(DatabaseNativesTest, EveryNativeSurvivesBadCalls) {
  // A live subset with Options selected gives the last call of the loop a real object to misuse.
  int32_t s = Int("Subset_Constructor", {T("Sub"), I(db_)});
  Int("Subset_SelectTable", {I(s), T("Options")});
  int count = 0;
  const DatabaseNatives::Entry* table = DatabaseNatives::Table(&count);
  for (int i = 0; i < count; ++i) {
    const char* name = table[i].name;
    if (std::string(name) == "DatabaseManager_GetNumActiveDatabases") continue;  // takes nothing
    log_.Take();
    // With no arguments every native must log something. The calls that follow pass seven values
    // all of one wrong type, or mix unused and extreme handles with the fixture path.
    natives_.Call(name, {});
    EXPECT_NE(log_.Take(), "") << name << " with no arguments";
    natives_.Call(name, {F(1.0f), F(2.0f), F(3.0f), F(4.0f), F(5.0f), F(6.0f), F(7.0f)});
    natives_.Call(name, {T("a"), T("b"), T("c"), T("d"), T("e"), T("f"), T("g")});
    natives_.Call(name, {I(99), T("Options.ConfigVideo"), I(99), I(99), I(99), I(99), I(99)});
    natives_.Call(name, {I(-7), I(-7), I(-7), I(-7), I(-7), I(-7), I(-7)});
    natives_.Call(name, {I(0x7FFFFFFF), I(db_), I(0x7FFFFFFF), I(-1), I(0x7FFFFFFF), I(0x7FFFFFFF), I(5)});
    // A live subset with table and row numbers it lacks (not destroyed, not
    // dumped into the working folder).
    if (std::string(name).find("Destructor") == std::string::npos && std::string(name) != "Database_HTMLDebugPrint")
      natives_.Call(name, {I(s), I(9), I(9), I(9), I(9), I(9), I(9)});
  }
  // None of the calls above may destroy the fixture database or the subset, or change the cell
  // checked here.
  EXPECT_NE(manager_->AsDatabase(db_), nullptr);
  EXPECT_NE(manager_->AsSubset(s), nullptr);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("Options.ConfigVideo"), I(0), I(0)}), 32);
}

TEST_F(DatabaseNativesTest, SaveAndLoadBack) {
  const std::string file = testing::TempDir() + "database_natives.bdb";
  Int("Database_SetStringData", {I(db_), T("Options.Titre"), I(0), I(1), T("saved")});
  // A save returns 0 on success. The loaded database has the Titre written before the save, and
  // entry 2 of VideoMode key 6 is 22.
  EXPECT_EQ(Int("Database_Save", {I(db_), T(file.c_str()), I(1)}), 0);
  int32_t loaded = Int("Database_Constructor", {T("Loaded")});
  EXPECT_EQ(Int("Database_Load", {I(loaded), T(file.c_str())}), 0);
  EXPECT_EQ(Int("Database_GetNumTables", {I(loaded)}), 3);
  EXPECT_EQ(Text("Database_GetStringData", {I(loaded), T("Options.Titre"), I(0), I(1)}), "saved");
  EXPECT_EQ(Int("Database_GetListIntData", {I(loaded), T("VideoMode.Sizes_ilist"), I(1), I(6), I(2)}), 22);
  // A subset saves what it selects.
  int32_t s = Int("Subset_Constructor", {T("Sub"), I(db_)});
  Int("Subset_SelectTable", {I(s), T("VideoMode")});
  Int("TableSubset_SelectColumns", {I(s), I(0), T("*")});
  Int("TableSubset_SelectAllRows", {I(s), I(0)});
  Int("Database_Save", {I(s), T(file.c_str()), I(0)});
  int32_t part = Int("Database_Constructor", {T("Part")});
  EXPECT_EQ(Int("Database_Load", {I(part), T(file.c_str())}), 0);
  EXPECT_EQ(Int("Database_GetNumTables", {I(part)}), 1);
  EXPECT_EQ(Int("Database_GetIntData", {I(part), T("VideoMode.Value"), I(1), I(6)}), 800);
  // Loading into a subset, a file that is not there or one cut short
  // changes nothing, and says so with -1.
  EXPECT_EQ(Int("Database_Load", {I(s), T(file.c_str())}), -1);
  EXPECT_EQ(Int("Database_Load", {I(part), T((file + ".missing").c_str())}), -1);
  const std::string whole = ReadWholeFile(file);
  WriteWholeFile(file, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(Int("Database_Load", {I(part), T(file.c_str())}), -1);
  EXPECT_EQ(Int("Database_Load", {I(0x7FFFFFFF), T(file.c_str())}), -1);
  EXPECT_EQ(Int("Database_GetNumTables", {I(part)}), 1);
  std::remove(file.c_str());
}

// A database is not saved over the file it last refused as damaged (the
// game's options saving its settings after a damaged Local.bdb left them
// empty): -1, a log line, and the file as it was; a missing file is no
// file to keep, and a load a host bounds refuses a larger file.
TEST_F(DatabaseNativesTest, ADatabaseIsNotSavedOverTheFileItRefused) {
  ScratchDir dir;
  const std::string damaged = dir / "Local.bdb", missing = dir / "New.bdb";
  WriteWholeFile(damaged, "not a database");
  const int32_t local = Int("Database_Constructor", {T("Local")});
  // The damaged file is refused and local remembers that path: a save to it gives -1 and leaves
  // the text as written.
  EXPECT_EQ(Int("Database_Load", {I(local), T(damaged.c_str())}), -1);
  log_.Take();
  EXPECT_EQ(Int("Database_Save", {I(local), T(damaged.c_str()), I(0)}), -1);
  EXPECT_NE(log_.Take().find("did not load, so it is not written over"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(damaged), "not a database");
  // Another database saves there, and this one elsewhere.
  EXPECT_EQ(Int("Database_Save", {I(local), T(missing.c_str()), I(0)}), 0);
  EXPECT_EQ(Int("Database_Load", {I(local), T((dir / "Gone.bdb").c_str())}), -1);
  EXPECT_EQ(Int("Database_Save", {I(local), T((dir / "Gone.bdb").c_str()), I(0)}), 0);
  EXPECT_EQ(Int("Database_Save", {I(db_), T(damaged.c_str()), I(0)}), 0);

  // With a bound of 64 the load refuses the file db_ just wrote there and logs it, and local still
  // has no tables.
  holder_->SetLoadLimit(64);
  log_.Take();
  EXPECT_EQ(Int("Database_Load", {I(local), T(damaged.c_str())}), -1);
  EXPECT_NE(log_.Take().find("cannot read a file of"), std::string::npos);
  EXPECT_EQ(Int("Database_GetNumTables", {I(local)}), 0);
}

// A file with a column of an unknown type (VideoMode.Value's type word
// damaged) is refused whole by Database_Load: -1, and neither a loaded
// database nor a fresh one takes any of it.
TEST_F(DatabaseNativesTest, ALoadOfAColumnOfAnUnknownTypeChangesNothing) {
  // Writes, as chunks, one VideoMode table with two columns, ID and Value, where Value carries the
  // damaged type word.
  const std::string image = BuildImage([](ChunkWriter& w) {
    w.BeginChunk(0, "brimlox database");
    WriteU32Chunk(w, 2, 7);
    w.BeginChunk(1);
    w.WriteInt(1);
    w.BeginChunk(16, "VideoMode");
    WriteU32Chunk(w, 21, 7);
    WriteU32Chunk(w, 17, 1);
    WriteU32Chunk(w, 22, 2);
    w.BeginChunk(18);
    w.WriteInt(2);
    const struct {
      const char* name;
      uint32_t id, type, value;
    } columns[] = {{"ID", 0, COLUMN_INT, 5}, {"Value", 1, 0x10000, 0}};
    for (const auto& c : columns) {
      w.BeginChunk(32, c.name);
      WriteU32Chunk(w, 36, c.id);
      WriteU32Chunk(w, 33, c.type);
      WriteU32Chunk(w, 34, c.value);
      w.EndChunk();
    }
    w.WriteEnd();
    w.EndChunk();
    w.EndChunk();
    w.WriteEnd();
    w.EndChunk();
    w.EndChunk();
  });
  ScratchDir dir;
  const std::string file = dir / "Damaged.bdb";
  WriteWholeFile(file, image);
  // db_ keeps its own VideoMode, with key 5 still at 640. A fresh database stays without tables,
  // and the loads leave the file's bytes as they were.
  EXPECT_EQ(Int("Database_Load", {I(db_), T(file.c_str())}), -1);
  EXPECT_EQ(Int("Database_GetIntData", {I(db_), T("VideoMode.Value"), I(1), I(5)}), 640);
  const int32_t fresh = Int("Database_Constructor", {T("Fresh")});
  EXPECT_EQ(Int("Database_Load", {I(fresh), T(file.c_str())}), -1);
  EXPECT_EQ(Int("Database_GetNumTables", {I(fresh)}), 0);
  EXPECT_EQ(ReadWholeFile(file), image);
}

// A save that cannot be written says so with -1 (a folder that is not there,
// a handle that names nothing); the file saved before is left as it was.
TEST_F(DatabaseNativesTest, AFailedSaveReturnsNonZero) {
  const std::string file = testing::TempDir() + "database_natives_kept.bdb";
  // The first save must succeed, and its bytes are kept to compare after the failures.
  ASSERT_EQ(Int("Database_Save", {I(db_), T(file.c_str()), I(0)}), 0);
  std::ifstream before(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  // A missing folder and handle 12345 both give -1, and the file saved earlier keeps the same
  // bytes.
  EXPECT_EQ(Int("Database_Save", {I(db_), T((testing::TempDir() + "no/such/folder/x.bdb").c_str()), I(0)}), -1);
  EXPECT_EQ(Int("Database_Save", {I(12345), T(file.c_str()), I(0)}), -1);
  std::ifstream after(file, std::ios::binary);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()) == saved);
  std::remove(file.c_str());
}

TEST_F(DatabaseNativesTest, ReportsAreLimitedPerNative) {
  // Each call on join handle 0 is a bad call. The count is the per-native line limit plus one, the
  // extra line saying that further calls go unlogged; after Take the log holds no lines.
  for (int i = 0; i < 100; ++i) Int("Join_GetIntFromKey", {I(0), I(1)});
  EXPECT_EQ(holder_->ReportCount("Join_GetIntFromKey"), DatabaseNatives::kLogLinesPerNative + 1);
  std::string text = log_.Take();
  EXPECT_NE(text.find("Join_GetIntFromKey: further bad calls are not logged"), std::string::npos);
  EXPECT_EQ(log_.lines, 0);
  // The limit is counted per native, so Join_GetNumRows still logs its first bad call.
  Int("Join_GetNumRows", {I(0)});
  EXPECT_NE(log_.Take().find("Join_GetNumRows: join handle 0 names nothing"), std::string::npos);
}

}  // namespace
