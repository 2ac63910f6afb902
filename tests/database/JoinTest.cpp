/*
 * Checks Join, which follows a dotted path of table and column names, or numeric step codes, from
 * a first table through foreign keys to one cell, and JoinComparator, which orders the first
 * table's rows by the value that a join reaches. Reads, writes, target-row lookups, searches and
 * sorts are compared with values taken straight from the tables. They are also checked on rows
 * where the path reaches nothing, either because a foreign key is 0 or because it names no key. A
 * last test checks the comparator's ordering laws pair by pair and triple by triple.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "database/Join.h"
#include "database/JoinComparator.h"
#include "database/Subset.h"
#include "tests/core/LogCapture.h"
#include "tests/database/GameFixture.h"

namespace {

// Each test gets a freshly built settings database, so writes made in one test never reach
// another.
struct JoinTest : testing::Test {
  Database db;
  void SetUp() override { BuildSettingsDatabase(db); }
};

// Foreign-key paths from the settings database: Options row key 1 has sound
// device key 2 and video mode key 6; row key 2 has sound device 0 and video
// mode 99 (no such key).
TEST_F(JoinTest, ForeignKeyPaths) {
  // i is the expected int and, converted, the expected float; text is the expected string. Every
  // case expects a list size of 0.
  struct Case {
    const char* path;
    int32_t row, mode;
    int32_t i;
    const char* text;
  } cases[] = {
      {"Options.ConfigVideo", 1, ROW_KEY, 32, ""},
      {"Options.ConfigVideo", 1, ROW_INDEX, 16, ""},
      {"Options.ConfigVideo", 0, ROW_KEY, 0, ""},  // key 0 names no row
      {"Options.ConfigVideo", 3, ROW_KEY, 0, ""},
      {"Options.ConfigVideo", 2, ROW_INDEX, 0, ""},
      {"Options.ConfigVideo", -1, ROW_INDEX, 0, ""},
      {"Options.fkIDSoundDevice.SoundDevice.GUID1", 1, ROW_KEY, 0, "{B2-22}"},
      {"Options.fkIDSoundDevice.SoundDevice.GUID1", 2, ROW_KEY, 0, ""},  // foreign key 0
      {"Options.fkIDVideoMode.VideoMode.Value", 1, ROW_KEY, 800, ""},
      {"Options.fkIDVideoMode.VideoMode.Value", 2, ROW_KEY, 0, ""},  // missing key
      {"options.fkIDVideoMode.VideoMode.Value", 1, ROW_KEY, 0, ""},  // lower-case table
      {"Options.fkIDVideoMode.videomode.Value", 1, ROW_KEY, 0, ""},
      {"Options.fkidvideomode.VideoMode.Value", 1, ROW_KEY, 0, ""},
      {"Options..fkIDVideoMode..VideoMode.Value.", 1, ROW_KEY, 800, ""},
      {"Options.fkIDVideoMode.VideoMode", 1, ROW_KEY, 0, ""},  // ends with a table: no cell
      {"", 0, ROW_INDEX, 0, ""},
  };
  // Paths and rows that reach no cell are logged; the capture keeps those lines.
  LogCapture quiet;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.path) + " row " + std::to_string(k.row) + " mode " + std::to_string(k.mode));
    // Names match case-sensitively, empty segments between dots are skipped
    // ("Options..fkIDVideoMode..VideoMode.Value." reads 800), and a path ending on a table reads 0
    // and "".
    Join join(&db, k.path);
    EXPECT_EQ(join.GetInt(k.row, k.mode), k.i);
    EXPECT_FLOAT_EQ(join.GetFloat(k.row, k.mode), static_cast<float>(k.i));
    EXPECT_STREQ(join.GetString(k.row, k.mode), k.text);
    EXPECT_EQ(join.GetListSize(k.row, k.mode), 0);
  }
  Join sizes(&db, "Options.fkIDVideoMode.VideoMode.Sizes_ilist");
  // Row index 0 of Options reaches a VideoMode list of 3 elements, whose element 2 is 22.
  EXPECT_EQ(sizes.GetListSize(0, ROW_INDEX), 3);
  EXPECT_EQ(sizes.GetListInt(0, ROW_INDEX, 2), 22);
  EXPECT_EQ(sizes.GetListInt(1, ROW_INDEX, 0), 0);
}

TEST_F(JoinTest, WritesReachTheCellOrNothing) {
  Join value(&db, "Options.fkIDVideoMode.VideoMode.Value");
  EXPECT_TRUE(value.SetInt(1, ROW_KEY, 1024));
  EXPECT_EQ(db.GetIntData("VideoMode.Value", ROW_KEY, 6), 1024);
  // A snapshot of the whole database, so the later compare proves that every refused write changed
  // nothing.
  std::string before = DescribeDatabase(db);
  LogCapture quiet;
  EXPECT_FALSE(value.SetInt(2, ROW_KEY, 1));  // missing key
  EXPECT_FALSE(value.SetInt(0, ROW_KEY, 1));  // key 0
  Join guid(&db, "Options.fkIDSoundDevice.SoundDevice.GUID1");
  // Row index 1 is key 2, whose sound device key is 0.
  EXPECT_FALSE(guid.SetString(1, ROW_INDEX, "x"));  // foreign key 0
  EXPECT_FALSE(value.SetString(1, ROW_KEY, "text into an int"));
  Join table(&db, "Options.fkIDVideoMode.VideoMode");
  EXPECT_FALSE(table.SetInt(1, ROW_KEY, 3));
  EXPECT_EQ(DescribeDatabase(db), before);

  Join flist(&db, "Options.Volumes_flist");
  // Key 2 is read back at row index 1, which matches the case above.
  EXPECT_TRUE(flist.SetListSize(2, ROW_KEY, 2));
  EXPECT_TRUE(flist.SetListFloat(2, ROW_KEY, 1, 4.5f));
  EXPECT_FLOAT_EQ(flist.GetListFloat(1, ROW_INDEX, 1), 4.5f);
  // Row index 0 is key 1, whose sound device key is 2, so the text lands in SoundDevice key 2.
  EXPECT_TRUE(guid.SetString(0, ROW_INDEX, "{new}"));
  EXPECT_STREQ(db.GetStringData("SoundDevice.GUID1", ROW_KEY, 2), "{new}");
  EXPECT_TRUE(Join(&db, "SoundDevice.Gain").SetFloat(0, ROW_INDEX, 9.0f));
  EXPECT_TRUE(Join(&db, "VideoMode.Sizes_ilist").SetListInt(5, ROW_KEY, 0, 77));
  EXPECT_EQ(db.GetListIntData("VideoMode.Sizes_ilist", ROW_INDEX, 0, 0), 77);

  // Writes are marked for synchronisation like any other change.
  db.BeginSynchronize();
  EXPECT_TRUE(value.SetInt(1, ROW_KEY, 5));
  EXPECT_EQ(db.GetDatabaseTableByName("VideoMode")->GetRowState(6), ROW_STATE_MODIFIED);
}

TEST_F(JoinTest, DescriptionShapeAndTargetRows) {
  Database game;
  BuildGameDatabase(game, 7);
  Join join(&game, "CurrentRace_Inscriptions.fkIDCheval.Chevaux");
  EXPECT_STREQ(join.GetDesc(), "CurrentRace_Inscriptions.fkIDCheval.Chevaux");
  EXPECT_EQ(join.GetDataDesc(), nullptr);
  // The path ends on a table, so there is no column description and no data type.
  EXPECT_EQ(join.GetDataType(), COLUMN_NONE);
  EXPECT_EQ(join.GetNumSteps(), 2);
  // A step code is the table id times 256 plus a low byte; the step that ends on Chevaux (id 3)
  // has the low byte 255.
  EXPECT_EQ(join.GetStepCode(0), 4 * 256 + 11);
  EXPECT_EQ(join.GetStepCode(1), 3 * 256 + 255);
  EXPECT_EQ(join.GetLastTable(), game.GetTableByName("Chevaux"));
  // The row count is that of the first table, the 40 entries.
  EXPECT_EQ(join.GetNumRows(), 40);
  Join key(&game, "CurrentRace_Inscriptions.fkIDCheval");
  Table* horses = game.GetDatabaseTableByName("Chevaux");
  // Sorting the horses makes sorted positions differ from row indexes, so the ROW_SORTED result
  // must follow RowToSorted.
  horses->SortByColumn("Age", 1);
  for (int32_t r = 0; r < join.GetNumRows(); ++r) {
    int32_t fk = key.GetInt(r, ROW_INDEX);
    int32_t expectedRow = horses->KeyToRow(fk);
    SCOPED_TRACE(fk);
    // Any mode gives -1 when the foreign key is 0 or names no horse; ROW_KEY gives the foreign key
    // itself.
    EXPECT_EQ(join.GetTargetRow(r, ROW_INDEX, ROW_KEY), expectedRow >= 0 ? fk : -1);
    EXPECT_EQ(join.GetTargetRow(r, ROW_INDEX, ROW_INDEX), expectedRow);
    EXPECT_EQ(join.GetTargetRow(r, ROW_INDEX, ROW_SORTED), expectedRow >= 0 ? horses->RowToSorted(expectedRow) : -1);
  }
  // GetRow converts a first-table row between modes: row index 3 has key 4, because game rows get
  // keys 1, 2 and so on in order.
  EXPECT_EQ(join.GetRow(3, ROW_INDEX, ROW_KEY), 4);
  EXPECT_STREQ(Join(&game, "Chevaux.fkIDEcurie.Ecurie.Nom").GetDataDesc(), "Nom");
  EXPECT_EQ(Join(&game, "Chevaux.fkIDEcurie.Ecurie.Budget").GetDataType(), COLUMN_FLOAT);
  EXPECT_EQ(Join(&game, "Chevaux").GetTargetRow(5, ROW_INDEX, ROW_KEY), 6);

  // Codes build the same steps as names.
  Join codes(&game, 4 * 256 + 11, 3 * 256 + 255);
  EXPECT_STREQ(codes.GetDesc(), join.GetDesc());
  EXPECT_EQ(codes.GetTargetRow(0, ROW_INDEX, ROW_KEY), join.GetTargetRow(0, ROW_INDEX, ROW_KEY));
  // SetCodes replaces all steps and rebuilds the description from the names.
  codes.SetCodes(3 * 256 + 13, 2 * 256 + 11);
  EXPECT_STREQ(codes.GetDesc(), "Chevaux.fkIDEcurie.Ecurie.Nom");
  LogCapture log;
  // An unknown table id (9) and an unknown low byte (99) each make the join invalid and log one
  // line.
  codes.SetCodes(9 * 256 + 255);
  EXPECT_FALSE(codes.IsValid());
  codes.SetCodes(3 * 256 + 99);
  EXPECT_FALSE(codes.IsValid());
  EXPECT_EQ(log.lines, 2);
  // A join with no path has no step, reads 0, has no rows and targets -1.
  Join empty(&game);
  EXPECT_EQ(empty.GetNumSteps(), 0);
  EXPECT_EQ(empty.GetInt(0, ROW_INDEX), 0);
  EXPECT_EQ(empty.GetNumRows(), 0);
  EXPECT_EQ(empty.GetTargetRow(0, ROW_INDEX, ROW_KEY), -1);
}

TEST_F(JoinTest, LimitsGiveAJoinThatReachesNothing) {
  // 32 steps through a self-referencing table work; 33 do not.
  Database chain;
  // Row k holds fkIDT = k+1 and V = k*100, so each hop moves one key forward.
  Table* t = AddTestTable(chain, "T", 1, {{"fkIDT", COLUMN_INT}, {"V", COLUMN_INT}});
  for (int32_t k = 1; k <= 40; ++k) {
    int32_t row = t->AddRow(0);
    t->GetColumn(1)->SetInt(row, k + 1);
    t->GetColumn(2)->SetInt(row, k * 100);
  }
  std::string path = "T";
  // "T", then 31 hops, then ".V" make 32 steps. From key 1, 31 hops reach key 32, whose V is 3200.
  for (int i = 0; i < 31; ++i) path += ".fkIDT.T";
  path += ".V";
  Join longest(&chain, path.c_str());
  EXPECT_EQ(longest.GetNumSteps(), 32);
  EXPECT_EQ(longest.GetInt(1, ROW_KEY), 3200);
  EXPECT_EQ(std::string(longest.GetDesc()), path);

  LogCapture log;
  // One more hop makes 33 steps. That is refused as a whole: the join is invalid, reads 0, has an
  // empty description and logs once.
  std::string tooMany = "T.fkIDT." + path;
  Join over(&chain, tooMany.c_str());
  EXPECT_FALSE(over.IsValid());
  EXPECT_EQ(over.GetInt(1, ROW_KEY), 0);
  EXPECT_STREQ(over.GetDesc(), "");
  EXPECT_EQ(log.lines, 1);

  // A path of exactly 255 characters is complete; 256 are refused.
  Database named;
  // 253 characters plus ".V" make 255. The extra dot in "..V" makes 256 and is refused, so empty
  // segments still count toward the length.
  std::string longName(253, 'x');
  AddTestTable(named, longName.c_str(), 1, {{"V", COLUMN_INT}})->AddRow(0);
  named.SetIntData((longName + ".V").c_str(), ROW_INDEX, 0, 9);
  Join fits(&named, (longName + ".V").c_str());
  EXPECT_EQ(std::string(fits.GetDesc()), longName + ".V");
  EXPECT_EQ(fits.GetInt(0, ROW_INDEX), 9);
  log.Clear();
  Join tooLong(&named, (longName + "..V").c_str());
  EXPECT_FALSE(tooLong.IsValid());
  EXPECT_EQ(tooLong.GetInt(0, ROW_INDEX), 0);
  EXPECT_EQ(log.lines, 1);
  std::string huge(100000, 'y');
  Join hugePath(&named, huge.c_str());
  EXPECT_FALSE(hugePath.IsValid());
}

TEST_F(JoinTest, Searches) {
  Database game;
  BuildGameDatabase(game, 3);
  Join login(&game, "Joueurs.Login");
  Table* players = game.GetDatabaseTableByName("Joueurs");
  // Game logins repeat, so the expected result is the first row with this text, not row 4.
  const char* wanted = login.GetString(4, ROW_INDEX);
  std::string text = wanted;
  int32_t first = -1;
  for (int32_t r = 0; r < players->GetNumRows() && first < 0; ++r)
    if (text == login.GetString(r, ROW_INDEX)) first = r;
  EXPECT_EQ(login.FindIndexFromStringData(text.c_str(), ROW_INDEX), first);
  // Keys are row index + 1 in a freshly built table, so ROW_KEY gives first + 1.
  EXPECT_EQ(login.FindIndexFromStringData(text.c_str(), ROW_KEY), first + 1);
  EXPECT_EQ(login.FindIndexFromStringData("nobody has this login", ROW_INDEX), -1);
  EXPECT_EQ(login.FindIndexFromStringData(nullptr, ROW_INDEX), -1);

  // Through a foreign key; rows marked deleted are not found.
  Join budget(&game, "Chevaux.fkIDEcurie.Ecurie.Budget");
  // The value comes from row 10, so the first match through the foreign key is at row 10 or before
  // it.
  float value = budget.GetFloat(10, ROW_INDEX);
  int32_t found = budget.FindIndexFromFloatData(value, ROW_INDEX);
  ASSERT_GE(found, 0);
  EXPECT_LE(found, 10);
  // Once the found row is marked deleted, the search must skip it and return another row or -1.
  game.GetDatabaseTableByName("Chevaux")->DeleteRow(found, ROW_INDEX);
  int32_t again = budget.FindIndexFromFloatData(value, ROW_INDEX);
  EXPECT_NE(again, found);
  Join age(&game, "Chevaux.Age");
  EXPECT_EQ(age.FindIndexFromIntData(-5, ROW_INDEX), -1);
  int32_t sortedHit = age.FindIndexFromIntData(age.GetInt(20, ROW_INDEX), ROW_SORTED);
  EXPECT_GE(sortedHit, 0);
}

// Reads the first n sorted positions of the join's first table as floats.
std::vector<float> SortedValues(Join& join, int32_t n) {
  std::vector<float> values;
  for (int32_t p = 0; p < n; ++p) values.push_back(join.GetFloat(p, ROW_SORTED));
  return values;
}

TEST_F(JoinTest, SortByJoinedValue) {
  Database game;
  BuildGameDatabase(game, 11);
  Join budget(&game, "Chevaux.fkIDEcurie.Ecurie.Budget");
  Table* horses = game.GetDatabaseTableByName("Chevaux");
  int32_t n = horses->GetNumRows();
  // Rows that reach no cell (foreign key 0 or missing) come last both ways.
  int32_t missing = 0;
  // Counts the horses whose path reaches no budget, because the foreign key is 0 or names no
  // stable.
  for (int32_t r = 0; r < n; ++r) {
    CellRef cell;
    budget.Resolve(r, ROW_INDEX, cell);
    if (!cell.Exists()) ++missing;
  }
  ASSERT_GT(missing, 0);
  // Any positive direction, 5 included, must sort ascending; the missing rows must fill the last
  // positions either way.
  for (int32_t direction : {1, -1, 5}) {
    SCOPED_TRACE(direction);
    budget.Sort(direction);
    EXPECT_EQ(budget.GetSortDirection(), direction);
    std::vector<float> values = SortedValues(budget, n - missing);
    if (direction > 0) {
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    } else {
      EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
    }
    for (int32_t p = n - missing; p < n; ++p) {
      CellRef cell;
      budget.Resolve(p, ROW_SORTED, cell);
      EXPECT_FALSE(cell.Exists()) << p;
    }
  }
  // Stable: equal values keep the order of the previous sort.
  Join age(&game, "Chevaux.Age");
  age.Sort(1);
  Join stable(&game, "Chevaux.fkIDEcurie");
  stable.Sort(-1);
  // Horses with equal stable keys must keep the ascending age order left by the previous sort.
  for (int32_t p = 1; p < n; ++p) {
    if (stable.GetInt(p, ROW_SORTED) == stable.GetInt(p - 1, ROW_SORTED)) {
      EXPECT_LE(age.GetInt(p - 1, ROW_SORTED), age.GetInt(p, ROW_SORTED)) << p;
    }
  }
  // A shuffle must still be a permutation: after sorting, the row list must be exactly 0 to n-1.
  budget.Sort(kShuffleDirection);
  EXPECT_EQ(budget.GetSortDirection(), kShuffleDirection);
  std::vector<int32_t> rows;
  for (int32_t p = 0; p < n; ++p) rows.push_back(horses->SortedToRow(p));
  std::sort(rows.begin(), rows.end());
  for (int32_t r = 0; r < n; ++r) EXPECT_EQ(rows[r], r);
  // A join on a text column sorts byte-wise; on a subset it orders the
  // subset's rows.
  Subset subset(nullptr, &game);
  TableSubset* view = subset.SelectTable("Chevaux");
  view->SelectColumns("*");
  for (int32_t r = 0; r < n; r += 3) view->SelectRow(r);
  Join names(&subset, "Chevaux.Nom");
  names.Sort(1);
  for (int32_t p = 1; p < view->GetNumRows(); ++p)
    EXPECT_LE(std::string(names.GetString(p - 1, ROW_SORTED)), std::string(names.GetString(p, ROW_SORTED)));
}

// The comparator is a strict weak ordering on data with missing cells, ties,
// NaN and extreme values, in both directions.
TEST_F(JoinTest, ComparatorIsAStrictWeakOrdering) {
  Database game;
  // Sizes of 4 players, 6 stables, 40 horses and 10 entries keep the loop of n*n*n/3 compares
  // small. NaN, -infinity and both signed zeros are set on purpose, and row 7 is marked deleted.
  BuildGameDatabase(game, 5, {4, 6, 40, 10});
  Table* stables = game.GetDatabaseTableByName("Ecurie");
  stables->GetColumn(3)->SetFloat(0, NAN);
  stables->GetColumn(3)->SetFloat(1, -INFINITY);
  stables->GetColumn(3)->SetFloat(2, 0.0f);
  stables->GetColumn(3)->SetFloat(3, -0.0f);
  game.GetDatabaseTableByName("Chevaux")->DeleteRow(7, ROW_INDEX);
  for (const char* path : {"Chevaux.fkIDEcurie.Ecurie.Budget", "Chevaux.fkIDEcurie.Ecurie.Nom",
                           "Chevaux.fkIDEcurie.Ecurie.fkIDJoueur.Joueurs.bHumain", "Chevaux.Age"}) {
    Join join(&game, path);
    int32_t n = join.GetFirstTable()->GetOrderRowCount();
    for (int32_t direction : {1, -1}) {
      SCOPED_TRACE(std::string(path) + " direction " + std::to_string(direction));
      JoinComparator comparator(join, n, direction);
      // For a descending comparator, the test takes a positive Compare result as "less".
      auto less = [&](int32_t a, int32_t b) {
        int c = comparator.Compare(a, b);
        return direction < 0 ? c > 0 : c < 0;
      };
      for (int32_t a = 0; a < n; ++a) {
        ASSERT_FALSE(less(a, a));
        for (int32_t b = 0; b < n; ++b) {
          bool ab = less(a, b), ba = less(b, a);
          ASSERT_FALSE(ab && ba) << a << " " << b;
          // c moves in steps of 3, which cuts the number of triples while still mixing missing
          // cells, ties and extremes.
          for (int32_t c = 0; c < n; c += 3) {
            bool bc = less(b, c), cb = less(c, b);
            // Transitivity of the order and of equivalence.
            ASSERT_TRUE(!(ab && bc) || less(a, c)) << a << " " << b << " " << c;
            // If a is equivalent to b and b to c, then a must be equivalent to c.
            ASSERT_TRUE(ab || ba || bc || cb || (!less(a, c) && !less(c, a))) << a << " " << b << " " << c;
          }
        }
      }
    }
  }
}

}  // namespace
