/*
 * Checks that a CellRef bound to nothing reads as zero or empty and refuses every write, and that
 * a write through a bound cell converts between float and int. A write also marks its row and
 * column as changed unless the storage context is applying a delta.
 */
#include <gtest/gtest.h>

#include "database/CellRef.h"
#include "tests/database/TableFixture.h"

namespace {

TEST(CellRef, MissingCellIsNeutral) {
  CellRef cell;
  EXPECT_FALSE(cell.Exists());
  EXPECT_EQ(cell.GetInt(), 0);
  EXPECT_EQ(cell.GetFloat(), 0.0f);
  const char* text = cell.GetString();
  EXPECT_STREQ(text, "");
  EXPECT_EQ(cell.GetListSize(), 0);
  EXPECT_EQ(cell.GetListInt(3), 0);
  EXPECT_EQ(cell.GetListFloat(3), 0.0f);
  // Each setter reports failure instead of writing anywhere.
  EXPECT_FALSE(cell.SetInt(1));
  EXPECT_FALSE(cell.SetFloat(1));
  EXPECT_FALSE(cell.SetString("x"));
  EXPECT_FALSE(cell.SetListSize(2));
  EXPECT_FALSE(cell.SetListInt(0, 1));
  EXPECT_FALSE(cell.SetListFloat(0, 1));
  // A pointer obtained before the failed SetString still reads "".
  EXPECT_STREQ(text, "");

  StorageContext context;
  Table table(&context);
  BuildTable(table, "T", {{"F", COLUMN_FLOAT}});
  table.AddRow(0);
  table.GetCell(1, 0, cell);
  cell.SetRow(-1);  // as a join leaves a cell it could not reach
  EXPECT_FALSE(cell.Exists());
  EXPECT_FALSE(cell.SetFloat(2));
}

TEST(CellRef, WritesAreMarkedUnlessADeltaIsApplied) {
  StorageContext context;
  Table table(&context);
  BuildTable(table, "T", {{"F", COLUMN_FLOAT}, {"I", COLUMN_INT}});
  table.AddRow(0);
  table.AddRow(0);
  CellRef cell;
  table.GetCell(1, 0, cell);
  cell.SetFloat(-2.9f);
  // -2.9 read as an int gives -2: the fraction is dropped toward zero.
  EXPECT_EQ(cell.GetInt(), -2);
  table.GetCell(2, 0, cell);
  cell.SetInt(7);
  EXPECT_EQ(cell.GetFloat(), 7.0f);

  context.synchronizing = true;
  table.ResetRowStates();
  context.applyingDelta = true;
  table.GetCell(1, 1, cell);
  EXPECT_TRUE(cell.SetFloat(1.0f));
  // Because applyingDelta is set, the write still succeeds but leaves the row unchanged and column
  // 1 unmodified.
  EXPECT_EQ(table.GetRowState(2), ROW_STATE_UNCHANGED);
  EXPECT_FALSE(table.GetColumn(1)->IsModified());
  context.applyingDelta = false;
  EXPECT_TRUE(cell.SetFloat(2.0f));
  // The same write with applyingDelta cleared marks that row and column 1, and leaves column 2
  // unmodified.
  EXPECT_EQ(table.GetRowState(2), ROW_STATE_MODIFIED);
  EXPECT_TRUE(table.GetColumn(1)->IsModified());
  EXPECT_FALSE(table.GetColumn(2)->IsModified());
}

}  // namespace
