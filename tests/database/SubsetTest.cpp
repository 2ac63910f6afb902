#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/Query.h"
#include "database/Subset.h"
#include "tests/core/LogCapture.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/database/ImageBytes.h"

namespace {

using Keys = std::vector<int32_t>;

// Chevaux (id 2): ID, Nom, Age, fkIDEcurie, Forme, fPrix; keys 1..10 with
// Age 10 - key (so key 10 is the youngest).
struct SubsetTest : testing::Test {
  Database db;
  Table* horses = nullptr;
  void SetUp() override {
    BuildSettingsDatabase(db);
    horses = AddTestTable(db, "Chevaux", 2,
                          {{"Nom", COLUMN_STRING}, {"Age", COLUMN_INT}, {"fkIDEcurie", COLUMN_INT},
                           {"Forme", COLUMN_FLOAT}, {"fPrix", COLUMN_FLOAT}});
    for (int32_t k = 1; k <= 10; ++k) {
      int32_t row = horses->AddRow(0);
      horses->GetColumn(1)->SetString(row, ("horse" + std::to_string(k)).c_str());
      horses->GetColumn(2)->SetInt(row, 10 - k);
      horses->GetColumn(3)->SetInt(row, k % 3);
    }
  }
  static Keys ViewKeys(TableBase& view) {
    Keys keys;
    for (int32_t r = 0; r < view.GetNumRows(); ++r) keys.push_back(view.RowToKey(r));
    return keys;
  }
  static Keys SortedKeys(TableBase& view) {
    Keys keys;
    for (int32_t p = 0; p < view.GetNumRows(); ++p) keys.push_back(view.RowToKey(view.SortedToRow(p)));
    return keys;
  }
  static std::vector<std::string> ColumnNames(TableBase& view) {
    std::vector<std::string> names;
    for (int32_t c = 0; c < view.GetNumColumns(); ++c) names.push_back(view.GetColumnName(c));
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(SubsetTest, SelectingTablesColumnsAndRows) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetNumColumns(), 1);
  EXPECT_EQ(view->GetNumRows(), 0);
  EXPECT_STREQ(view->GetColumnName(0), "ID");
  EXPECT_STREQ(view->GetName(), "Chevaux");
  EXPECT_EQ(view->GetId(), 2);

  // A prefix selects in table order; again adds nothing; unknown names nothing.
  EXPECT_EQ(view->SelectColumns("f*"), 2);
  EXPECT_EQ(ColumnNames(*view), (Names{"ID", "fkIDEcurie", "fPrix"}));
  EXPECT_EQ(view->SelectColumns("f*"), 0);
  EXPECT_EQ(view->SelectColumns("nothing"), 0);
  EXPECT_EQ(view->SelectColumns("Age"), 1);
  EXPECT_EQ(view->SelectColumns("*"), 2);
  EXPECT_EQ(ColumnNames(*view), (Names{"ID", "fkIDEcurie", "fPrix", "Age", "Nom", "Forme"}));
  EXPECT_EQ(view->GetColumnIndex("Age"), 3);
  EXPECT_EQ(view->GetColumnId(3), 12);
  EXPECT_EQ(view->GetColumnIndexFromId(12), 3);
  EXPECT_EQ(view->GetColumnType(4), COLUMN_STRING);
  EXPECT_STREQ(view->GetColumnName(6), "");
  EXPECT_EQ(view->GetColumnType(6), COLUMN_NONE);

  view->SelectAllRows();
  EXPECT_EQ(ViewKeys(*view), (Keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_INDEX, 9), 0);

  // The same table again gives the same view; an unknown table is refused.
  EXPECT_EQ(subset.SelectTable("Chevaux"), view);
  EXPECT_EQ(subset.SelectByCode(2 * 256 + 255), view);
  EXPECT_EQ(subset.GetNumTables(), 1);
  LogCapture log;
  EXPECT_EQ(subset.SelectTable("Nothing"), nullptr);
  EXPECT_EQ(subset.SelectTable("chevaux"), nullptr);
  EXPECT_EQ(subset.SelectTable(nullptr), nullptr);
  EXPECT_EQ(subset.SelectByCode(99 * 256 + 255), nullptr);
  EXPECT_EQ(log.lines, 4);
  EXPECT_EQ(subset.GetNumTables(), 1);
  EXPECT_EQ(subset.GetTableIndex(nullptr), -1);
  EXPECT_EQ(subset.GetTableIndex("Options"), -1);
  EXPECT_EQ(subset.GetTable(1), nullptr);

  // A code with a column id selects that column.
  TableSubset* options = subset.SelectByCode(3 * 256 + 13);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ColumnNames(*options), (Names{"ID", "fkIDVideoMode"}));
  EXPECT_EQ(subset.GetTableByName("Options"), options);
}

TEST_F(SubsetTest, RowsFollowTheSource) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SelectColumns("*");
  for (int32_t row : {7, 2, 4}) EXPECT_TRUE(view->SelectRow(row));
  EXPECT_FALSE(view->SelectRow(2));   // already selected
  EXPECT_FALSE(view->SelectRow(10));  // beyond the source
  EXPECT_EQ(ViewKeys(*view), (Keys{8, 3, 5}));
  EXPECT_EQ(view->KeyToRow(3), 1);
  EXPECT_EQ(view->KeyToRow(1), -1);  // a row that is not selected
  EXPECT_FALSE(view->IsKey(1));
  EXPECT_TRUE(view->IsKey(5));
  EXPECT_TRUE(view->IsRowInView(4));
  EXPECT_FALSE(view->IsRowInView(0));

  // A row added to the source is not selected; one added through the view is.
  horses->AddRow(0);
  EXPECT_EQ(view->GetNumRows(), 3);
  int32_t row = view->AddRow(0);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(view->RowToKey(row), 12);
  EXPECT_EQ(horses->GetNumRows(), 12);

  // Compaction of the base: the selection drops the deleted row and is
  // renumbered in base row order.
  horses->DeleteRow(3, ROW_KEY);
  horses->DeleteRow(1, ROW_KEY);
  EXPECT_EQ(view->GetNumRows(), 4);
  db.Update();
  EXPECT_EQ(ViewKeys(*view), (Keys{5, 8, 12}));
  EXPECT_EQ(view->KeyToRow(12), 2);
  CellRef cell;
  view->GetCell(view->GetColumnIndex("Nom"), 0, cell);
  EXPECT_STREQ(cell.GetString(), "horse5");

  // Deleting every row of the view marks only its rows in the base.
  view->DeleteAllRows();
  db.Update();
  EXPECT_EQ(view->GetNumRows(), 0);
  EXPECT_EQ(horses->GetNumRows(), 7);
  EXPECT_EQ(horses->KeyToRow(5), -1);
  EXPECT_GE(horses->KeyToRow(2), 0);
}

TEST_F(SubsetTest, ConversionsAndCells) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SelectColumns("Age");
  for (int32_t row : {5, 1}) view->SelectRow(row);  // keys 6 and 2
  struct Case {
    int32_t value, from, to, expected;
  } cases[] = {
      {0, ROW_INDEX, ROW_KEY, 6},   {1, ROW_INDEX, ROW_SOURCE, 1}, {2, ROW_KEY, ROW_INDEX, 1},
      {6, ROW_KEY, ROW_SOURCE, 5},  {3, ROW_KEY, ROW_INDEX, -1},   {3, ROW_KEY, ROW_KEY, 3},
      {5, ROW_SOURCE, ROW_INDEX, 0}, {0, ROW_SOURCE, ROW_INDEX, -1}, {0, ROW_SOURCE, ROW_KEY, 1},
      {2, ROW_INDEX, ROW_KEY, -1},  {0, ROW_INDEX, 9, 0},          {1, ROW_INDEX, ROW_SORTED, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(view->ConvertRow(k.value, k.from, k.to), k.expected)
        << k.value << " from " << k.from << " to " << k.to;
  CellRef cell;
  view->GetCellFromKey(1, 3, cell);  // a key whose row is not selected
  EXPECT_EQ(cell.GetInt(), 7);
  view->GetCellFromIndex(1, 9, cell);  // a base row
  EXPECT_EQ(cell.GetInt(), 0);
  view->GetCell(1, 2, cell);
  EXPECT_FALSE(cell.Exists());
  view->GetCell(2, 0, cell);  // a column that is not selected
  EXPECT_FALSE(cell.Exists());
  // Paths on the subset see its selected rows and tables only.
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_INDEX, 0), 4);
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_KEY, 2), 8);
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_KEY, 3), 7);  // keys reach every row of the base
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_INDEX, 2), 0);
  EXPECT_STREQ(subset.GetStringData("Chevaux.Nom", ROW_INDEX, 0), "");  // column not selected
  EXPECT_EQ(subset.GetIntData("Options.ConfigVideo", ROW_INDEX, 0), 0);  // table not selected
}

TEST_F(SubsetTest, SortingOrdersTheSelectedRows) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SelectColumns("*");
  for (int32_t row : {0, 4, 8, 2}) view->SelectRow(row);  // keys 1, 5, 9, 3
  EXPECT_EQ(SortedKeys(*view), (Keys{1, 5, 9, 3}));  // unsorted: selection order
  view->SortByColumn("Age", 1);
  EXPECT_EQ(SortedKeys(*view), (Keys{9, 5, 3, 1}));
  EXPECT_EQ(view->KeyToRow(9), view->SortedToRow(0));
  EXPECT_EQ(view->RowToSorted(view->KeyToRow(1)), 3);
  view->SortByColumn("Age", -1);
  EXPECT_EQ(SortedKeys(*view), (Keys{1, 3, 5, 9}));
  // A row selected after the sort comes last until the next sort.
  view->SelectRow(9);  // key 10, the youngest
  EXPECT_EQ(SortedKeys(*view), (Keys{1, 3, 5, 9, 10}));
  view->SortByColumn("Age", 1);
  EXPECT_EQ(SortedKeys(*view), (Keys{10, 9, 5, 3, 1}));
  // Sorting by the base: rows added to the base and compaction keep the
  // sorted selection consistent.
  horses->AddRow(0);
  horses->DeleteRow(5, ROW_KEY);
  db.Update();
  EXPECT_EQ(SortedKeys(*view), (Keys{10, 9, 3, 1}));
  for (int32_t p = 0; p < view->GetNumRows(); ++p) EXPECT_EQ(view->RowToSorted(view->SortedToRow(p)), p);
  EXPECT_EQ(view->SortedToRow(4), -1);
}

TEST_F(SubsetTest, ResetAllAndMergeReload) {
  std::string image = ImageOf(db, false);
  Subset subset(nullptr, &db);
  TableSubset* all = subset.SelectTable("Chevaux");
  all->SelectColumns("Nom");
  all->SelectAllRows();
  TableSubset* some = subset.SelectTable("SoundDevice");
  some->SelectRow(1);

  // A merge reload of a fully selected table leaves it fully selected, with
  // the reloaded rows; a partial selection is dropped.
  horses->DeleteRow(3, ROW_KEY);
  db.Update();
  db.SetIntData("SoundDevice.Value", ROW_KEY, 2, 5);
  EXPECT_EQ(all->GetNumRows(), 9);
  ASSERT_TRUE(LoadImage(db, image));
  EXPECT_EQ(ViewKeys(*all), (Keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(some->GetNumRows(), 0);
  EXPECT_EQ(subset.GetIntData("Chevaux.Age", ROW_INDEX, 0), 0);  // Age is not selected
  EXPECT_STREQ(subset.GetStringData("Chevaux.Nom", ROW_INDEX, 9), "horse10");

  subset.ResetAll();
  EXPECT_EQ(all->GetNumRows(), 0);
  EXPECT_EQ(ColumnNames(*all), (Names{"ID", "Nom"}));
}

TEST_F(SubsetTest, CopySaveAndPathsOfASubset) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SelectColumns("Nom");
  view->SelectColumns("Age");
  for (int32_t row = 9; row >= 0; row -= 2) view->SelectRow(row);  // keys 10, 8, 6, 4, 2
  subset.SelectTable("VideoMode")->SelectColumns("*");
  subset.SelectTable("VideoMode")->SelectAllRows();

  Database copy;
  ASSERT_TRUE(copy.CopyFrom(subset));
  std::string expected = DescribeDatabase(subset);
  EXPECT_EQ(DescribeDatabase(copy), expected);
  EXPECT_EQ(copy.GetNumTables(), 2);
  EXPECT_EQ(copy.GetTableById(2), copy.GetTableByName("Chevaux"));
  EXPECT_EQ(copy.GetMaxTableId(), 7);
  EXPECT_EQ(copy.GetIntData("Chevaux.Age", ROW_KEY, 4), 6);
  EXPECT_EQ(copy.GetListIntData("VideoMode.Sizes_ilist", ROW_KEY, 6, 1), 21);
  EXPECT_EQ(copy.GetTable(0)->GetColumnIndexFromId(12), 2);

  Database loaded;
  ASSERT_TRUE(LoadImage(loaded, ImageOf(subset, true)));
  EXPECT_EQ(DescribeDatabase(loaded), expected);

  // Views that show no table are neither saved nor copied.
  subset.CreateTables(2);
  EXPECT_EQ(subset.GetNumTables(), 4);
  Database fromViews;
  ASSERT_TRUE(LoadImage(fromViews, ImageOf(subset, false)));
  EXPECT_EQ(fromViews.GetNumTables(), 2);
  Database copied;
  ASSERT_TRUE(copied.CopyFrom(subset));
  EXPECT_EQ(DescribeDatabase(copied), expected);
}

// A query on a subset whose source is itself a subset: rows are numbered as
// the source subset shows them.
TEST_F(SubsetTest, QueryThroughASubsetOfASubset) {
  Subset outer(nullptr, &db);
  TableSubset* view = outer.SelectTable("Chevaux");
  view->SelectColumns("*");
  for (int32_t row : {9, 8, 2, 1}) view->SelectRow(row);  // keys 10, 9, 3, 2
  Subset inner(nullptr, &outer);
  TableSubset* nested = inner.SelectTable("Chevaux");
  Query query(&inner);
  ASSERT_TRUE(query.SelectTable("Chevaux"));
  query.SelectWhereIntGreaterThan("Chevaux.Age", 1);  // keys 1..8 have Age > 1
  query.Execute(false);
  EXPECT_EQ(ViewKeys(*nested), (Keys{3, 2}));
}

TEST_F(SubsetTest, SubsetOfASubsetAndDestructionOrder) {
  auto outer = std::make_unique<Subset>(nullptr, &db);
  TableSubset* view = outer->SelectTable("Chevaux");
  view->SelectColumns("*");
  for (int32_t row : {1, 3, 5, 7}) view->SelectRow(row);  // keys 2, 4, 6, 8
  auto inner = std::make_unique<Subset>(nullptr, outer.get());
  TableSubset* nested = inner->SelectTable("Chevaux");
  ASSERT_NE(nested, nullptr);
  nested->SelectColumns("Age");
  nested->SelectAllRows();
  EXPECT_EQ(ViewKeys(*nested), (Keys{2, 4, 6, 8}));
  nested->SelectRow(3);  // row 3 of the outer view: key 8 (already selected)
  EXPECT_EQ(nested->GetNumRows(), 4);
  EXPECT_EQ(inner->GetIntData("Chevaux.Age", ROW_INDEX, 1), 6);

  // Compaction reaches the nested view through the outer one.
  horses->DeleteRow(4, ROW_KEY);
  horses->DeleteRow(1, ROW_KEY);
  db.Update();
  EXPECT_EQ(ViewKeys(*view), (Keys{2, 6, 8}));
  EXPECT_EQ(ViewKeys(*nested), (Keys{2, 6, 8}));

  // The database goes first: the views are detached and read as empty.
  Database* gone = new Database;
  BuildSettingsDatabase(*gone);
  Subset orphan(nullptr, gone);
  TableSubset* orphanView = orphan.SelectTable("Options");
  orphanView->SelectAllRows();
  Subset orphanInner(nullptr, &orphan);
  TableSubset* orphanNested = orphanInner.SelectTable("Options");
  ASSERT_NE(orphanNested, nullptr);
  delete gone;
  EXPECT_STREQ(orphanView->GetName(), "");
  EXPECT_EQ(orphanView->GetNumRows(), 0);
  EXPECT_EQ(orphanView->GetColumnType(0), COLUMN_NONE);
  EXPECT_EQ(orphanNested->GetNumRows(), 0);
  EXPECT_EQ(orphan.GetIntData("Options.ConfigVideo", ROW_INDEX, 0), 0);
  LogCapture quiet;
  EXPECT_EQ(orphan.SelectTable("Options"), nullptr);

  // The outer subset goes before the inner one.
  outer.reset();
  EXPECT_EQ(nested->GetNumRows(), 0);
  EXPECT_EQ(inner->SelectTable("Chevaux"), nullptr);
}

TEST_F(SubsetTest, RetargetAView) {
  Subset subset(nullptr, &db);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SetName("VideoMode");
  EXPECT_STREQ(view->GetName(), "VideoMode");
  EXPECT_EQ(subset.GetTableByName("VideoMode"), view);
  EXPECT_EQ(subset.GetTableByName("Chevaux"), nullptr);
  TableSubset* other = subset.SelectTable("Chevaux");
  EXPECT_NE(other, view);
  LogCapture log;
  other->SetName("VideoMode");  // already shown by another view
  other->SetName("Nothing");
  EXPECT_EQ(log.lines, 2);
  EXPECT_STREQ(other->GetName(), "Chevaux");
}

}  // namespace
