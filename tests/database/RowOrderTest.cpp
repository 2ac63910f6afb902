/*
 * Tests how a Table orders its rows: SortByColumn and SortByColumnIndex build a permutation read
 * through SortedToRow (sorted position to row) and RowToSorted (row to sorted position), and both
 * give -1 out of range. Each sort is stable and starts from the order already there, so ties keep
 * the previous sort's order, while ResetOrder and RestartOrder go back to row order. The cases
 * cover extreme ints, floats with NaN, the shuffle direction drawing from the shared CRT
 * generator, rows added after a sort, and compaction through DeleteNow. They also cover bad input
 * that leaves no order, and the notices sent to registered subsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/MemoryBlock.h"
#include "database/CellRef.h"
#include "platform/CrtRandom.h"
#include "tests/core/LogCapture.h"
#include "tests/database/TableFixture.h"

namespace {

// The tests address V, F, S and G by column indices 1 to 4.
struct RowOrderTest : testing::Test {
  StorageContext context;
  Table table{&context};
  void SetUp() override {
    BuildTable(table, "T", {{"V", COLUMN_INT}, {"F", COLUMN_FLOAT}, {"S", COLUMN_STRING}, {"G", COLUMN_INT}});
  }
  // Each value goes into column V of a new row, so rows are numbered in the order the values are
  // given.
  void AddInts(std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
      int32_t row = table.AddRow(0);
      CellRef cell;
      table.GetCell(1, row, cell);
      cell.SetInt(v);
    }
  }
  std::vector<int32_t> Order() {
    std::vector<int32_t> rows;
    for (int32_t p = 0; p < table.GetNumRows(); ++p) rows.push_back(table.SortedToRow(p));
    return rows;
  }
  std::vector<int32_t> Positions() {
    std::vector<int32_t> positions;
    for (int32_t r = 0; r < table.GetNumRows(); ++r) positions.push_back(table.RowToSorted(r));
    return positions;
  }
};

using Rows = std::vector<int32_t>;

TEST_F(RowOrderTest, AscendingAndDescending) {
  AddInts({30, 10, 20});
  table.SortByColumn("V", 1);
  // Values 30, 10, 20 ascending give 10 (row 1), 20 (row 2), 30 (row 0); Positions is the inverse:
  // row 0 at 2, row 1 at 0, row 2 at 1.
  EXPECT_EQ(Order(), (Rows{1, 2, 0}));
  EXPECT_EQ(Positions(), (Rows{2, 0, 1}));
  table.SortByColumn("V", -1);
  EXPECT_EQ(Order(), (Rows{0, 2, 1}));
  EXPECT_EQ(table.GetSortDirection(), -1);
  EXPECT_EQ(table.GetSortColumn(), 1);
}

TEST_F(RowOrderTest, IdentityBeforeAnySort) {
  AddInts({3, 1, 2});
  EXPECT_FALSE(table.HasOrder());
  EXPECT_EQ(Order(), (Rows{0, 1, 2}));
  // Positions and rows outside 0..2 map to -1 rather than being clamped.
  EXPECT_EQ(table.SortedToRow(3), -1);
  EXPECT_EQ(table.SortedToRow(-1), -1);
  EXPECT_EQ(table.RowToSorted(5), -1);
  EXPECT_EQ(table.GetSortDirection(), 1);
  CellRef cell;
  // With no order yet, ROW_SORTED position 1 is row 1, whose value is 1.
  table.GetCellByMode(1, 1, ROW_SORTED, cell);
  EXPECT_EQ(cell.GetInt(), 1);
  // Direction 0 creates the identity order and keeps it.
  table.SortByColumn("V", 0);
  EXPECT_TRUE(table.HasOrder());
  EXPECT_EQ(Order(), (Rows{0, 1, 2}));
}

// Stability with extreme values, in both directions, on both sort paths (the
// key fast path for ints and the comparator path for texts).
TEST_F(RowOrderTest, StableWithExtremeValues) {
  // Values sit at both ends of the int32 range, so comparing by subtraction would overflow; the
  // order only matches if the comparison avoids that.
  const int32_t values[] = {INT_MAX, 0, INT_MIN, -1, INT_MAX, 1, INT_MIN, 0, INT_MAX, -1};
  const char* texts[] = {"b", "a", "c", "a", "b", "c", "a", "b", "c", "a"};
  for (int i = 0; i < 10; ++i) {
    int32_t row = table.AddRow(0);
    CellRef cell;
    table.GetCell(1, row, cell);
    cell.SetInt(values[i]);
    table.GetCell(3, row, cell);
    cell.SetString(texts[i]);
  }
  struct Case {
    int col;
    int direction;
  } cases[] = {{1, 1}, {1, -1}, {3, 1}, {3, -1}, {1, 5}, {1, -100}};
  for (const Case& k : cases) {
    // Each case starts from row order, so equal values must stay in row order, which is what
    // std::stable_sort of 0..9 produces.
    table.ResetOrder();
    table.SortByColumnIndex(k.col, k.direction);
    Rows order = Order();
    Rows expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      int c = k.col == 1 ? (values[a] < values[b] ? -1 : values[a] > values[b]) : std::strcmp(texts[a], texts[b]);
      return k.direction > 0 ? c < 0 : c > 0;
    });
    EXPECT_EQ(order, expected) << "column " << k.col << " direction " << k.direction;
  }
}

// Starting a sort again from row order gives what a table never sorted
// gives, in the order's own storage: nothing is freed or taken again.
TEST(RowOrderRestartTest, RestartingTheOrderSortsAsFromRowOrderInTheSameStorage) {
  // The table and its order take memory from this managed block, so AllocationCount shows whether
  // restarting the order takes new storage.
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 16, "row order");
  StorageContext context;
  context.block = &block;
  Table table{&context};
  Table fresh{&context};
  const int32_t v[] = {4, 3, 2, 1};
  const int32_t g[] = {1, 0, 1, 0};
  for (Table* t : {&table, &fresh}) {
    BuildTable(*t, "T", {{"V", COLUMN_INT}, {"G", COLUMN_INT}});
    for (int r = 0; r < 4; ++r) {
      const int32_t row = t->AddRow(0);
      CellRef cell;
      t->GetCell(1, row, cell);
      cell.SetInt(v[r]);
      t->GetCell(2, row, cell);
      cell.SetInt(g[r]);
    }
  }
  const auto order = [](Table& t) {
    Rows rows;
    for (int32_t p = 0; p < t.GetNumRows(); ++p) rows.push_back(t.SortedToRow(p));
    return rows;
  };
  table.SortByColumn("V", 1);
  // V is 4, 3, 2, 1, so the ascending order is rows 3, 2, 1, 0.
  ASSERT_EQ(order(table), (Rows{3, 2, 1, 0}));
  const int32_t allocations = block.AllocationCount();
  table.RestartOrder();
  EXPECT_TRUE(table.HasOrder());
  EXPECT_EQ(order(table), (Rows{0, 1, 2, 3}));
  table.SortByColumn("G", 1);
  fresh.SortByColumn("G", 1);
  EXPECT_EQ(order(table), order(fresh));
  // From row order, G ascending puts rows 1 and 3 (G 0) before rows 0 and 2 (G 1), keeping row
  // order within each group.
  EXPECT_EQ(order(table), (Rows{1, 3, 0, 2}));
  EXPECT_EQ(block.AllocationCount(), allocations);
  // A table without an order stays without one.
  Table unsorted{&context};
  BuildTable(unsorted, "U", {{"V", COLUMN_INT}});
  unsorted.AddRow(0);
  unsorted.RestartOrder();
  EXPECT_FALSE(unsorted.HasOrder());
}

TEST_F(RowOrderTest, SortingByAnotherColumnKeepsThePreviousOrderForTies) {
  // G: 1,0,1,0 ; V: 4,3,2,1. Sort by V ascending then by G: ties in G keep V order.
  const int32_t g[] = {1, 0, 1, 0};
  AddInts({4, 3, 2, 1});
  for (int r = 0; r < 4; ++r) {
    CellRef cell;
    table.GetCell(4, r, cell);
    cell.SetInt(g[r]);
  }
  table.SortByColumn("V", 1);
  table.SortByColumn("G", 1);
  // After V ascending the order is 3, 2, 1, 0; G ascending keeps that order within ties: G 0 gives
  // 3, 1, then G 1 gives 2, 0.
  EXPECT_EQ(Order(), (Rows{3, 1, 2, 0}));
  table.SortByColumn("G", -1);
  // Descending puts G 1 first but still keeps the previous order within ties (2 before 0, 3 before
  // 1) instead of reversing it.
  EXPECT_EQ(Order(), (Rows{2, 0, 3, 1}));
}

TEST_F(RowOrderTest, FloatsSortWithNaNLast) {
  const float values[] = {0.5f, NAN, -0.0f, -INFINITY, 0.0f, INFINITY, -2.5f};
  for (float v : values) {
    int32_t row = table.AddRow(0);
    CellRef cell;
    table.GetCell(2, row, cell);
    cell.SetFloat(v);
  }
  table.SortByColumn("F", 1);
  // Ascending: -inf, -2.5, -0.0, 0.0, 0.5, inf, then NaN; -0.0 and 0.0 compare equal, so row 2
  // stays before row 4.
  EXPECT_EQ(Order(), (Rows{3, 6, 2, 4, 0, 5, 1}));
  table.ResetOrder();
  table.SortByColumn("F", -1);
  // Descending reverses the comparison, so NaN comes first, while the signed zeros still keep row
  // order.
  EXPECT_EQ(Order(), (Rows{1, 5, 0, 2, 4, 6, 3}));
}

TEST_F(RowOrderTest, ShuffleDrawsFromTheSharedGenerator) {
  AddInts({0, 1, 2, 3, 4, 5, 6});
  platform::CrtSrand(1234);
  table.SortByColumn("V", kShuffleDirection);
  Rows expected{0, 1, 2, 3, 4, 5, 6};
  platform::CrtRandom reference(1234);
  // The expected order swaps each position i with a draw taken modulo 7 from a generator seeded
  // the same way as the shared one.
  for (int i = 0; i < 7; ++i) std::swap(expected[i], expected[reference.Next() % 7]);
  EXPECT_EQ(Order(), expected);
  EXPECT_EQ(table.GetSortDirection(), kShuffleDirection);
  // Exactly n draws were taken.
  EXPECT_EQ(platform::CrtRand(), reference.Next());

  Table one(&context);
  BuildTable(one, "One", {{"V", COLUMN_INT}});
  one.AddRow(0);
  one.SortByColumn("V", kShuffleDirection);
  // With one row, any draws still leave row 0 at position 0.
  EXPECT_EQ(one.SortedToRow(0), 0);
}

TEST_F(RowOrderTest, AddedRowSortsLastUntilTheNextSort) {
  AddInts({5, 3});
  table.SortByColumn("V", 1);
  AddInts({1});
  EXPECT_EQ(table.RowToSorted(2), 2);
  // Row 2, value 1, is appended at the last position without resorting; the next sort moves it
  // first.
  EXPECT_EQ(Order(), (Rows{1, 0, 2}));
  table.SortByColumn("V", 1);
  EXPECT_EQ(Order(), (Rows{2, 1, 0}));
}

TEST_F(RowOrderTest, CompactionKeepsTheSortedOrder) {
  AddInts({50, 40, 30, 20, 10});
  table.SortByColumn("V", 1);
  // DeleteRow only marks rows; the rows are renumbered when DeleteNow compacts the table.
  table.DeleteRow(1, ROW_INDEX);
  table.DeleteRow(3, ROW_INDEX);
  table.DeleteNow();
  // Rows 0, 2, 4 (50, 30, 10) became rows 0, 1, 2.
  EXPECT_EQ(Order(), (Rows{2, 1, 0}));
  EXPECT_EQ(Positions(), (Rows{2, 1, 0}));
  // Deleting through a sorted position.
  table.DeleteRow(0, ROW_SORTED);
  table.DeleteNow();
  EXPECT_EQ(Order(), (Rows{1, 0}));
  CellRef cell;
  table.GetCellByMode(1, 0, ROW_SORTED, cell);
  EXPECT_EQ(cell.GetInt(), 30);
}

TEST_F(RowOrderTest, BadColumnOrModeChangesNothing) {
  AddInts({2, 1});
  table.SortByColumn("Nope", 1);
  table.SortByColumn(nullptr, 1);
  // An unknown name, a null name and column index 17 each return without creating an order.
  table.SortByColumnIndex(17, 1);
  EXPECT_FALSE(table.HasOrder());
  CellRef cell;
  table.GetCell(1, 0, cell);
  // ROW_SOURCE is not handled by a plain table, so the cell keeps row 0 and value 2 from the call
  // above.
  table.GetCellByMode(1, 1, ROW_SOURCE, cell);
  EXPECT_EQ(cell.GetRow(), 0);
  EXPECT_EQ(cell.GetInt(), 2);
}

TEST_F(RowOrderTest, DeleteAllRows) {
  AddInts({1, 2, 3});
  // Row 1 is already marked, so DeleteAllRows marks it again without a log line; the count stays 3
  // until DeleteNow.
  table.DeleteRow(1, ROW_INDEX);
  LogCapture log;
  table.DeleteAllRows();
  EXPECT_EQ(log.lines, 0);
  EXPECT_EQ(table.GetNumRows(), 3);
  table.DeleteNow();
  EXPECT_EQ(table.GetNumRows(), 0);
  EXPECT_EQ(table.GetMaxKey(), 0);
  // After all rows are gone the maximum key is back to 0, so the next row gets key 1.
  EXPECT_EQ(table.RowToKey(table.AddRow(0)), 1);
}

// A watcher that records the notices a table sends to its table subsets.
struct Watcher : Table {
  using Table::Table;
  // Counts each notice so the test can check that every event reaches the watcher exactly once.
  int appended = 0, compacted = 0, resets = 0, detached = 0;
  void AppendRowToOrder() override { ++appended; }
  void CompactView() override { ++compacted; }
  void Reset(bool) override { ++resets; }
  void Detach() override { ++detached; }
};

TEST_F(RowOrderTest, WatchersAreTold) {
  Watcher w(&context);
  auto* t = new Table(&context);
  BuildTable(*t, "W", {{"V", COLUMN_INT}});
  t->RegisterSubset(&w);
  // Registering the same subset twice keeps one watcher, so each notice arrives once.
  t->RegisterSubset(&w);
  EXPECT_EQ(t->GetNumWatchers(), 1);
  t->AddRow(0);
  t->AddRow(0);
  t->DeleteRow(0, ROW_INDEX);
  t->DeleteNow();
  t->DeleteNow();  // nothing pending: no notice
  // The two AddRow calls give 2 appends, the one effective DeleteNow 1 compaction, and this call 1
  // reset.
  t->ResetSubsets();
  EXPECT_EQ(w.appended, 2);
  EXPECT_EQ(w.compacted, 1);
  EXPECT_EQ(w.resets, 1);
  // t is deleted while w is still alive, so the detach notice reaches a live watcher.
  delete t;
  EXPECT_EQ(w.detached, 1);
}

}  // namespace
