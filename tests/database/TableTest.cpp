/*
 * Tests the Table class: key allocation, row states during synchronisation, refused adds and
 * deletes, deletion and compaction, row and key conversions, row copying, key rebuilding, clearing
 * and column lookup. Every test starts from a table built by BuildTable, with the ID key column at
 * 0, then Nom, Age, Forme and an int list at 1 to 4. The scripted tests pass a list of Steps to
 * RunSteps, which applies each operation and then checks the row key order, one key's state and
 * the added, deleted and modified counters. The scripts expect state 0 and zero counters until
 * context.synchronizing is set and ResetRowStates is called.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "database/CellRef.h"
#include "tests/core/LogCapture.h"
#include "tests/database/TableFixture.h"

namespace {

// context is declared before table so that it is constructed first; the table gets its address,
// and the tests steer row-state tracking through its synchronizing and applyingDelta flags.
struct TableTest : testing::Test {
  StorageContext context;
  Table table{&context};
  void SetUp() override {
    BuildTable(table, "Chevaux", {{"Nom", COLUMN_STRING}, {"Age", COLUMN_INT}, {"Forme", COLUMN_FLOAT},
                                  {"Notes_ilist", COLUMN_INT_LIST}});
  }
  // Rows marked deleted but not yet compacted stay in the row count, so their keys appear here as
  // -1, as the scripts expect.
  std::vector<int32_t> RowKeys() {
    std::vector<int32_t> keys;
    for (int32_t r = 0; r < table.GetNumRows(); ++r) keys.push_back(table.RowToKey(r));
    return keys;
  }
  // Column 2 is Age; the CHANGE steps and the compaction test read and write it through a key
  // rather than a row.
  int32_t Age(int32_t key) {
    CellRef cell;
    table.GetCellFromKey(2, key, cell);
    return cell.GetInt();
  }
};

using KeyList = std::vector<int32_t>;

// One step of a scripted sequence: an operation, its argument, and what the
// table must look like afterwards.
enum Op { ADD, DEL_KEY, COMPACT, CHANGE, BEGIN_SYNC, COMMIT };
// One zero-filled field set serves every operation; fields an operation does not use, such as
// expectKey outside ADD, are left at 0.
struct Step {
  Op op;
  int32_t arg;
  int32_t expectKey;    // ADD: the key given to the new row
  KeyList rows;            // keys in row order afterwards (-1 deleted)
  int32_t watchKey;     // key whose state is checked
  int32_t state;        // its expected state
  int32_t added, deleted, modified;
};

// The checks run after every step, including steps whose call returns nothing. An ASSERT failure
// ends only this helper, so the test's own checks after RunSteps still run.
void RunSteps(TableTest& t, const std::vector<Step>& steps) {
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    switch (s.op) {
      case ADD: {
        int32_t row = t.table.AddRow(s.arg);
        ASSERT_GE(row, 0);
        EXPECT_EQ(t.table.RowToKey(row), s.expectKey);
        break;
      }
      case DEL_KEY: t.table.DeleteRow(s.arg, ROW_KEY); break;
      case COMPACT: t.table.DeleteNow(); break;
      case CHANGE: {
        CellRef cell;
        t.table.GetCellFromKey(2, s.arg, cell);
        // SetInt returns true only for an existing cell. Adding 1 always writes a different value,
        // so the write counts as a change.
        EXPECT_TRUE(cell.SetInt(cell.GetInt() + 1));
        break;
      }
      // Reset after the flag is set, so every existing row starts as UNCHANGED with all counters
      // at zero.
      case BEGIN_SYNC:
        t.context.synchronizing = true;
        t.table.ResetRowStates();
        break;
      case COMMIT: t.table.CommitRowStates(); break;
    }
    EXPECT_EQ(t.RowKeys(), s.rows);
    EXPECT_EQ(t.table.GetRowState(s.watchKey), s.state);
    EXPECT_EQ(t.table.GetAddedCount(), s.added);
    EXPECT_EQ(t.table.GetDeletedCount(), s.deleted);
    EXPECT_EQ(t.table.GetModifiedCount(), s.modified);
  }
}

// After key 2 is deleted and compacted, ADD 0 takes 2, the smallest free key. A pending deletion
// of key 3 frees it at once. An explicit 10 is used as given and the next automatic key is 4. Once
// 10 is deleted, the automatic key is 5 and the max key is 5.
TEST_F(TableTest, KeyAllocationWithoutSynchronisation) {
  RunSteps(*this, {
      {ADD, 0, 1, {1}, 1, 0, 0, 0, 0},
      {ADD, 0, 2, {1, 2}, 2, 0, 0, 0, 0},
      {ADD, 0, 3, {1, 2, 3}, 3, 0, 0, 0, 0},
      {DEL_KEY, 2, 0, {1, -1, 3}, 2, 0, 0, 0, 0},
      {COMPACT, 0, 0, {1, 3}, 2, 0, 0, 0, 0},
      {ADD, 0, 2, {1, 3, 2}, 2, 0, 0, 0, 0},  // smallest free key
      {DEL_KEY, 3, 0, {1, -1, 2}, 3, 0, 0, 0, 0},
      {ADD, 0, 3, {1, -1, 2, 3}, 3, 0, 0, 0, 0},  // the highest key comes back
      {ADD, 10, 10, {1, -1, 2, 3, 10}, 10, 0, 0, 0, 0},
      {ADD, 0, 4, {1, -1, 2, 3, 10, 4}, 4, 0, 0, 0, 0},
      {COMPACT, 0, 0, {1, 2, 3, 10, 4}, 4, 0, 0, 0, 0},
      {DEL_KEY, 10, 0, {1, 2, 3, -1, 4}, 4, 0, 0, 0, 0},
      {ADD, 0, 5, {1, 2, 3, -1, 4, 5}, 4, 0, 0, 0, 0},  // 10 gone: highest is 4 again
  });
  EXPECT_EQ(table.GetMaxKey(), 5);
}

// Key 1, modified and then deleted, counts only as deleted, and re-adding it by key makes it
// MODIFIED. Key 4, added and deleted in the same sync, leaves NONE and lowers the added count.
// COMMIT turns ADDED into UNCHANGED and zeroes the counters, and a key deleted after the commit
// reads NONE once committed.
TEST_F(TableTest, RowStateTransitions) {
  RunSteps(*this, {
      {ADD, 0, 1, {1}, 1, 0, 0, 0, 0},
      {ADD, 0, 2, {1, 2}, 2, 0, 0, 0, 0},
      {ADD, 0, 3, {1, 2, 3}, 3, 0, 0, 0, 0},
      {BEGIN_SYNC, 0, 0, {1, 2, 3}, 1, ROW_STATE_UNCHANGED, 0, 0, 0},
      {CHANGE, 1, 0, {1, 2, 3}, 1, ROW_STATE_MODIFIED, 0, 0, 1},
      {CHANGE, 1, 0, {1, 2, 3}, 1, ROW_STATE_MODIFIED, 0, 0, 1},
      {DEL_KEY, 1, 0, {-1, 2, 3}, 1, ROW_STATE_DELETED, 0, 1, 0},
      {ADD, 1, 1, {-1, 2, 3, 1}, 1, ROW_STATE_MODIFIED, 0, 0, 1},  // deleted and re-added
      {ADD, 0, 4, {-1, 2, 3, 1, 4}, 4, ROW_STATE_ADDED, 1, 0, 1},
      {CHANGE, 4, 0, {-1, 2, 3, 1, 4}, 4, ROW_STATE_ADDED, 1, 0, 1},
      {DEL_KEY, 4, 0, {-1, 2, 3, 1, -1}, 4, ROW_STATE_NONE, 0, 0, 1},  // leaves no trace
      {DEL_KEY, 2, 0, {-1, -1, 3, 1, -1}, 2, ROW_STATE_DELETED, 0, 1, 1},
      {COMPACT, 0, 0, {3, 1}, 2, ROW_STATE_DELETED, 0, 1, 1},
      {ADD, 0, 2, {3, 1, 2}, 2, ROW_STATE_MODIFIED, 0, 0, 2},
      {ADD, 0, 4, {3, 1, 2, 4}, 4, ROW_STATE_ADDED, 1, 0, 2},
      {COMMIT, 0, 0, {3, 1, 2, 4}, 4, ROW_STATE_UNCHANGED, 0, 0, 0},
      {DEL_KEY, 4, 0, {3, 1, 2, -1}, 4, ROW_STATE_DELETED, 0, 1, 0},
      {COMMIT, 0, 0, {3, 1, 2, -1}, 4, ROW_STATE_NONE, 0, 0, 0},
      {COMPACT, 0, 0, {3, 1, 2}, 3, ROW_STATE_UNCHANGED, 0, 0, 0},
  });
  EXPECT_FALSE(table.HasChanges());
}

// Changes made while applyingDelta is set are not counted, and they also clear local marks.
// Deleting the locally added key 4 and the locally modified key 2 leaves NONE, and key 7 comes in
// UNCHANGED.
TEST_F(TableTest, AppliedDeltaKeepsCountersConsistent) {
  for (int i = 0; i < 3; ++i) table.AddRow(0);
  context.synchronizing = true;
  table.ResetRowStates();
  table.AddRow(0);  // key 4 added locally
  CellRef cell;
  table.GetCellFromKey(2, 2, cell);
  cell.SetInt(9);  // key 2 modified locally
  ASSERT_EQ(table.GetAddedCount(), 1);
  ASSERT_EQ(table.GetModifiedCount(), 1);

  context.applyingDelta = true;
  cell.SetInt(10);  // applied values are not marked
  table.DeleteRow(4, ROW_KEY);
  table.DeleteRow(2, ROW_KEY);
  table.AddRow(7);
  context.applyingDelta = false;
  EXPECT_EQ(table.GetRowState(4), ROW_STATE_NONE);
  EXPECT_EQ(table.GetRowState(2), ROW_STATE_NONE);
  EXPECT_EQ(table.GetRowState(7), ROW_STATE_UNCHANGED);
  EXPECT_EQ(table.GetAddedCount(), 0);
  EXPECT_EQ(table.GetModifiedCount(), 0);
  EXPECT_FALSE(table.HasChanges());
}

// With keys 1 and 5 in use, each key is refused with -1 and exactly one log line: a negative key,
// either key already in use, or a key above kMaxKey. After kMaxKey is accepted, the next automatic
// key is 2, the smallest free one, not the maximum plus one.
TEST_F(TableTest, BadAddsAreRefused) {
  table.AddRow(0);
  table.AddRow(5);
  LogCapture log;
  struct Case {
    int32_t key;
  } cases[] = {{-1}, {INT_MIN}, {5}, {1}, {kMaxKey + 1}, {INT_MAX}};
  for (const Case& k : cases) {
    log.Clear();
    EXPECT_EQ(table.AddRow(k.key), -1) << k.key;
    EXPECT_EQ(log.lines, 1) << k.key;
  }
  EXPECT_EQ(RowKeys(), (KeyList{1, 5}));
  EXPECT_EQ(table.GetMaxKey(), 5);
  EXPECT_EQ(table.GetUsedKeys(), 2);
  // The largest key is accepted and makes the key map no bigger than needed.
  EXPECT_EQ(table.RowToKey(table.AddRow(kMaxKey)), kMaxKey);
  EXPECT_EQ(table.KeyToRow(kMaxKey), 2);
  EXPECT_EQ(table.AddRow(0), 3);
  EXPECT_EQ(table.RowToKey(3), 2);
}

// The cases are: key 2, already pending; row index 1, the same row; keys 0, -1 and 99; indexes 3,
// past the three rows, -1 and INT_MAX; and mode ROW_SORTED. Each delete logs one line, and
// ResetRow with the same arguments must change nothing, so only key 2 goes on compaction.
TEST_F(TableTest, BadDeletesDoNothing) {
  for (int i = 0; i < 3; ++i) table.AddRow(0);
  table.DeleteRow(2, ROW_KEY);
  LogCapture log;
  struct Case {
    int32_t value, mode;
  } cases[] = {{2, ROW_KEY}, {1, ROW_INDEX}, {0, ROW_KEY}, {-1, ROW_KEY}, {99, ROW_KEY},
               {3, ROW_INDEX}, {-1, ROW_INDEX}, {7, ROW_SORTED}, {INT_MAX, ROW_INDEX}};
  for (const Case& k : cases) {
    log.Clear();
    table.DeleteRow(k.value, k.mode);
    EXPECT_EQ(log.lines, 1) << k.value << " mode " << k.mode;
    table.ResetRow(k.value, k.mode);
  }
  EXPECT_EQ(table.GetPendingDeletions(), 1);
  EXPECT_EQ(table.GetUsedKeys(), 2);
  table.DeleteNow();
  EXPECT_EQ(RowKeys(), (KeyList{1, 3}));
}

// Row r gets the name horse r, age 10 + r and the list {0, r}. Deleting index 1 (key 2) keeps four
// rows but clears the string and list values, and the list keeps its size of 2. Compaction moves
// key 4 to row 2 with its values: horse3 and age 13.
TEST_F(TableTest, DeleteClearsValuesAndCompactionRenumbers) {
  for (int i = 0; i < 4; ++i) {
    int32_t row = table.AddRow(0);
    CellRef cell;
    table.GetCell(1, row, cell);
    cell.SetString(("horse" + std::to_string(row)).c_str());
    table.GetCell(2, row, cell);
    cell.SetInt(10 + row);
    table.GetCell(4, row, cell);
    cell.SetListSize(2);
    cell.SetListInt(1, row);
  }
  table.DeleteRow(1, ROW_INDEX);
  EXPECT_EQ(table.GetNumRows(), 4);
  EXPECT_TRUE(table.IsRowDeleted(1));
  EXPECT_EQ(table.KeyToRow(2), -1);
  CellRef cell;
  table.GetCell(1, 1, cell);
  EXPECT_STREQ(cell.GetString(), "");
  table.GetCell(4, 1, cell);
  EXPECT_EQ(cell.GetListSize(), 2);
  EXPECT_EQ(cell.GetListInt(1), 0);

  table.DeleteNow();
  EXPECT_EQ(table.GetNumRows(), 3);
  EXPECT_EQ(RowKeys(), (KeyList{1, 3, 4}));
  EXPECT_EQ(table.KeyToRow(4), 2);
  table.GetCellFromKey(1, 4, cell);
  EXPECT_STREQ(cell.GetString(), "horse3");
  table.GetCellFromKey(4, 3, cell);
  EXPECT_EQ(cell.GetListInt(1), 2);
  EXPECT_EQ(Age(4), 13);
}

// ResetRow turns key 1's age of 5 into 0 and marks the row, its column and row 0 as changed.
// Deleting key 2 counts as deleted only, so the modified count stays 1.
TEST_F(TableTest, ResetRowMarksButDeleteDoesNot) {
  for (int i = 0; i < 2; ++i) table.AddRow(0);
  CellRef cell;
  table.GetCellFromKey(2, 1, cell);
  cell.SetInt(5);
  context.synchronizing = true;
  table.ResetRowStates();
  table.ResetRow(1, ROW_KEY);
  EXPECT_EQ(Age(1), 0);
  EXPECT_EQ(table.GetRowState(1), ROW_STATE_MODIFIED);
  EXPECT_TRUE(table.GetColumn(2)->IsModified());
  EXPECT_TRUE(table.IsRowChanged(0));
  table.DeleteRow(2, ROW_KEY);
  EXPECT_EQ(table.GetRowState(2), ROW_STATE_DELETED);
  EXPECT_EQ(table.GetModifiedCount(), 1);
}

// With three rows, key 0 and row 3 have no counterpart. These expectations fix the values
// ConvertRow returns for an unknown key or index and for the unknown mode 7. A cell fetched for a
// missing key does not exist, reads 0 and refuses writes.
TEST_F(TableTest, ConversionsAtTheEdges) {
  for (int i = 0; i < 3; ++i) table.AddRow(0);
  EXPECT_EQ(table.KeyToRow(0), -1);
  EXPECT_EQ(table.RowToKey(3), -1);
  EXPECT_EQ(table.ConvertRow(9, ROW_KEY, ROW_KEY), 0);
  EXPECT_EQ(table.ConvertRow(9, ROW_KEY, ROW_INDEX), -1);
  EXPECT_EQ(table.ConvertRow(9, ROW_KEY, ROW_SORTED), -1);
  EXPECT_EQ(table.ConvertRow(3, ROW_INDEX, ROW_KEY), 0);
  EXPECT_EQ(table.ConvertRow(2, ROW_KEY, ROW_INDEX), 1);
  EXPECT_EQ(table.ConvertRow(2, ROW_INDEX, ROW_KEY), 3);
  EXPECT_EQ(table.ConvertRow(2, ROW_INDEX, ROW_SORTED), 2);  // unsorted: identity
  EXPECT_EQ(table.ConvertRow(1, ROW_INDEX, 7), 0);
  EXPECT_TRUE(table.IsKey(3));
  EXPECT_FALSE(table.IsKey(4));
  CellRef cell;
  table.GetCellFromKey(2, 9, cell);
  EXPECT_FALSE(cell.Exists());
  EXPECT_EQ(cell.GetInt(), 0);
  EXPECT_FALSE(cell.SetInt(4));
  table.GetCell(99, 0, cell);
  EXPECT_FALSE(cell.Exists());
}

// AddRow on a table without columns returns 0 but adds no row.
TEST_F(TableTest, TableWithoutColumnsAddsNothing) {
  Table empty(&context);
  EXPECT_EQ(empty.AddRow(0), 0);
  EXPECT_EQ(empty.GetNumRows(), 0);
}

// The source's columns are Age, ID, Nom and Other. Age (6) and Nom (Eclipse) are matched by name,
// but the source's ID value of 555 and its key 77 are not copied: the destination gives the row
// key 1. Source row 5 does not exist, so that add is refused.
TEST_F(TableTest, AddRowFromCopiesColumnsByNameButNeverTheKey) {
  Table source(&context);
  BuildTable(source, "Src", {{"Age", COLUMN_INT}, {"ID", COLUMN_INT}, {"Nom", COLUMN_STRING}, {"Other", COLUMN_FLOAT}});
  int32_t srcRow = source.AddRow(77);
  CellRef cell;
  source.GetCell(1, srcRow, cell);
  cell.SetInt(6);
  source.GetCell(2, srcRow, cell);  // a column named like the destination's key
  cell.SetInt(555);
  source.GetCell(3, srcRow, cell);
  cell.SetString("Eclipse");

  int32_t row = table.AddRowFrom(source, srcRow, 0);
  ASSERT_EQ(row, 0);
  EXPECT_EQ(table.RowToKey(row), 1);
  EXPECT_EQ(Age(1), 6);
  table.GetCell(1, row, cell);
  EXPECT_STREQ(cell.GetString(), "Eclipse");
  LogCapture log;
  EXPECT_EQ(table.AddRowFrom(source, 5, 0), -1);
  EXPECT_EQ(table.GetNumRows(), 1);
  // A row copied from the table itself.
  EXPECT_EQ(table.AddRowFrom(table, 0, 0), 1);
  table.GetCell(1, 1, cell);
  EXPECT_STREQ(cell.GetString(), "Eclipse");
}

// The values of key 1 go to key 2, but key 2 stays at row 1, so only the values move.
TEST_F(TableTest, CopyRowValues) {
  for (int i = 0; i < 2; ++i) table.AddRow(0);
  CellRef cell;
  table.GetCellFromKey(1, 1, cell);
  cell.SetString("from");
  table.GetCellFromKey(4, 1, cell);
  cell.SetListSize(3);
  cell.SetListInt(2, 8);
  table.CopyRowValues(1, 2, ROW_KEY);
  table.GetCellFromKey(1, 2, cell);
  EXPECT_STREQ(cell.GetString(), "from");
  table.GetCellFromKey(4, 2, cell);
  EXPECT_EQ(cell.GetListInt(2), 8);
  EXPECT_EQ(table.RowToKey(1), 2);
}

// The key column is written directly. RebuildKeys drops the row with key -1 without leaving a
// pending deletion, takes 8 as the max key and leaves 2 as the smallest free key. Duplicate keys,
// a key of 0, other negative keys and keys above kMaxKey make it fail.
TEST_F(TableTest, RebuildKeysChecksTheKeyColumn) {
  table.SetNumRows(4);
  int32_t* keys = static_cast<int32_t*>(table.GetValueArray(0));
  keys[0] = 3;
  keys[1] = -1;
  keys[2] = 1;
  keys[3] = 8;
  ASSERT_TRUE(table.RebuildKeys());
  EXPECT_EQ(RowKeys(), (KeyList{3, 1, 8}));
  EXPECT_EQ(table.GetMaxKey(), 8);
  EXPECT_EQ(table.GetUsedKeys(), 3);
  EXPECT_EQ(table.GetPendingDeletions(), 0);
  EXPECT_EQ(table.RowToKey(table.AddRow(0)), 2);

  LogCapture log;
  struct Case {
    KeyList keys;
  } bad[] = {{{1, 1}}, {{0, 2}}, {{-2}}, {{kMaxKey + 1}}};
  for (const Case& k : bad) {
    table.SetNumRows(static_cast<int32_t>(k.keys.size()));
    keys = static_cast<int32_t*>(table.GetValueArray(0));
    for (size_t i = 0; i < k.keys.size(); ++i) keys[i] = k.keys[i];
    EXPECT_FALSE(table.RebuildKeys());
  }
}

// The table is sorted by column 2 in descending order before Clear. Clear drops that order and the
// keys but keeps the five columns, their names and their ids. An unknown column id gives -1.
TEST_F(TableTest, ClearKeepsTheShape) {
  for (int i = 0; i < 3; ++i) table.AddRow(0);
  table.SortByColumnIndex(2, -1);
  table.Clear();
  EXPECT_FALSE(table.HasOrder());
  EXPECT_EQ(table.GetNumColumns(), 5);
  EXPECT_EQ(table.GetMaxKey(), 0);
  table.SetNumRows(0);
  EXPECT_EQ(table.RowToKey(table.AddRow(0)), 1);
  EXPECT_STREQ(table.GetColumnName(1), "Nom");
  EXPECT_EQ(table.GetColumnIndexFromId(3), 3);
  EXPECT_EQ(table.GetColumnIndexFromId(200), -1);
}

// A name that differs only in case, a null name and an out-of-range index all give the "not found"
// results: -1, COLUMN_NONE, an empty name or nullptr.
TEST_F(TableTest, ColumnsByNameAreCaseSensitive) {
  EXPECT_EQ(table.GetColumnIndex("Age"), 2);
  EXPECT_EQ(table.GetColumnIndex("age"), -1);
  EXPECT_EQ(table.GetColumnIndex(nullptr), -1);
  EXPECT_EQ(table.GetColumnType(3), COLUMN_FLOAT);
  EXPECT_EQ(table.GetColumnType(9), COLUMN_NONE);
  EXPECT_STREQ(table.GetColumnName(-1), "");
  EXPECT_EQ(table.GetColumnByName("nope"), nullptr);
}

}  // namespace
