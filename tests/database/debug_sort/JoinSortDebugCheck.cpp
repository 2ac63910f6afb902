// Sorts tables through joins with the standard library's debug mode on (this
// program and the database code are built with _GLIBCXX_DEBUG), on data made
// to trouble a comparator: ties, rows without a cell, NaN, infinities,
// extreme ints and texts that share prefixes. Checks the result too: values
// in order, rows without a cell last, ties in their previous order. Exits 1
// on the first failure.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "database/Database.h"
#include "database/Join.h"
#include "database/Subset.h"
#include "platform/CrtRandom.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what, int seed, int direction) {
  if (ok) return;
  std::printf("FAILED: %s (seed %d, direction %d)\n", what, seed, direction);
  ++failures;
}

void BuildTables(Database& db, platform::CrtRandom& random, int32_t rows) {
  Table* target = db.AddTable("Target", 1);
  target->CreateColumns(4);
  target->SetMaxColumnId(3);
  const char* names[] = {"ID", "I", "F", "S"};
  const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING};
  for (int32_t c = 0; c < 4; ++c) {
    target->SetColumnName(c, names[c]);
    target->SetColumnType(c, types[c]);
    target->SetColumnId(c, c);
  }
  const int32_t ints[] = {INT32_MIN, -1, 0, 1, 7, INT32_MAX};
  const float floats[] = {NAN, -INFINITY, -1.5f, -0.0f, 0.0f, 2.0f, INFINITY};
  const char* texts[] = {"", "a", "ab", "abc", "B", "\xe9", "b"};
  for (int32_t i = 0; i < rows / 2; ++i) {
    int32_t row = target->AddRow(0);
    target->GetColumn(1)->SetInt(row, ints[random.Next() % 6]);
    target->GetColumn(2)->SetFloat(row, floats[random.Next() % 7]);
    target->GetColumn(3)->SetString(row, texts[random.Next() % 7]);
  }
  Table* source = db.AddTable("Source", 2);
  source->CreateColumns(3);
  source->SetMaxColumnId(2);
  source->SetColumnName(0, "ID");
  source->SetColumnType(0, COLUMN_INT);
  source->SetColumnName(1, "fkIDTarget");
  source->SetColumnType(1, COLUMN_INT);
  source->SetColumnName(2, "Order");
  source->SetColumnType(2, COLUMN_INT);
  for (int32_t c = 0; c < 3; ++c) source->SetColumnId(c, c);
  for (int32_t i = 0; i < rows; ++i) {
    int32_t row = source->AddRow(0);
    int r = random.Next() % 10;
    // Mostly real keys; some 0, some that name nothing.
    source->GetColumn(1)->SetInt(row, r == 0 ? 0 : r == 1 ? rows + 7 : 1 + random.Next() % (rows / 2));
    source->GetColumn(2)->SetInt(row, random.Next() % 5);
  }
  // A few rows marked deleted and not yet removed.
  for (int32_t i = 0; i < rows / 20; ++i) source->DeleteRow(1 + random.Next() % rows, ROW_KEY);
}

// -1, 0 or 1 for two reached cells, as the join's column compares them.
int CompareCells(const CellRef& a, const CellRef& b) { return a.GetColumn()->Compare(a.GetRow(), b.GetRow()); }

void CheckSorted(Join& join, Join& previous, TableBase& table, int seed, int direction) {
  int32_t n = table.GetNumRows();
  bool missingSeen = false;
  CellRef before, cell, prevBefore, prevCell;
  for (int32_t p = 0; p < n; ++p) {
    join.Resolve(p, ROW_SORTED, cell);
    previous.Resolve(p, ROW_SORTED, prevCell);
    bool has = cell.Exists();
    if (!has) {
      missingSeen = true;
    } else {
      Check(!missingSeen, "a row without a cell before one with a cell", seed, direction);
    }
    if (p > 0 && has && before.Exists()) {
      int c = CompareCells(before, cell);
      Check(direction > 0 ? c <= 0 : c >= 0, "values out of order", seed, direction);
      // Ties keep the order of the previous sort (by Order, ascending).
      if (c == 0 && prevBefore.Exists() && prevCell.Exists())
        Check(CompareCells(prevBefore, prevCell) <= 0, "a tie left its previous order", seed, direction);
    }
    before = cell;
    prevBefore = prevCell;
  }
}

}  // namespace

int main() {
  SetLogMask(0);
  for (int seed = 1; seed <= 40; ++seed) {
    platform::CrtRandom random(static_cast<uint32_t>(seed));
    Database db;
    BuildTables(db, random, 40 + seed * 13);
    TableBase* source = db.GetTableByName("Source");
    Join order(&db, "Source.Order");
    for (const char* path : {"Source.fkIDTarget.Target.I", "Source.fkIDTarget.Target.F", "Source.fkIDTarget.Target.S",
                             "Source.Order"}) {
      Join join(&db, path);
      for (int direction : {1, -1, 3, -7}) {
        order.Sort(1);
        join.Sort(direction);
        CheckSorted(join, order, *source, seed, direction);
      }
      join.Sort(42);
      join.Sort(0);
    }
    // The same through a subset that shows part of the rows.
    Subset subset(nullptr, &db);
    subset.SelectTable("Target")->SelectColumns("*");
    TableSubset* view = subset.SelectTable("Source");
    view->SelectColumns("*");
    for (int32_t r = 0; r < source->GetNumRows(); r += 2) view->SelectRow(r);
    Join viewOrder(&subset, "Source.Order");
    Join viewJoin(&subset, "Source.fkIDTarget.Target.S");
    for (int direction : {1, -1}) {
      viewOrder.Sort(1);
      viewJoin.Sort(direction);
      CheckSorted(viewJoin, viewOrder, *view, seed, direction);
    }
    db.Update();
  }
  if (failures) return 1;
  std::printf("join sorts checked under the library's debug mode\n");
  return 0;
}
