/*
 * Checks Query, which selects rows in a Subset. SelectTable names a driving table and then tables
 * reached from it by foreign-key paths, the SelectWhere calls add conditions on joined values, and
 * Execute selects the driving rows that meet every condition plus the rows those rows reach. The
 * fixture's subset holds Chevaux, with all its columns, and Ecurie from a seeded game database,
 * and expectations are rebuilt with Join. The last test copies the data into an in-memory SQLite
 * database and compares every view with the matching LEFT JOIN query.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "database/Query.h"
#include "database/Subset.h"
#include "tests/core/LogCapture.h"
#include "tests/database/GameFixture.h"

namespace {

using KeySet = std::set<int32_t>;

KeySet ViewKeys(TableBase* view) {
  KeySet keys;
  for (int32_t r = 0; r < view->GetNumRows(); ++r) keys.insert(view->RowToKey(r));
  return keys;
}

// Keys of the rows of a table whose value through a join satisfies test.
template <typename Test>
KeySet KeysWhere(Database& db, const char* table, const char* path, Test test) {
  KeySet keys;
  Join join(&db, path);
  TableBase* t = db.GetTableByName(table);
  for (int32_t r = 0; r < t->GetNumRows(); ++r)
    if (!t->IsRowDeleted(r) && test(join, r)) keys.insert(t->RowToKey(r));
  return keys;
}

struct QueryTest : testing::Test {
  Database db;
  Subset subset{nullptr, &db};
  TableSubset* horses = nullptr;
  TableSubset* stables = nullptr;
  void SetUp() override {
    BuildGameDatabase(db, 17);
    horses = subset.SelectTable("Chevaux");
    stables = subset.SelectTable("Ecurie");
    horses->SelectColumns("*");
  }
};

// With no condition every horse is selected; Ecurie is not in the query, so none of its rows are
// selected.
TEST_F(QueryTest, NoConditionSelectsEveryRow) {
  Query query(&subset);
  ASSERT_TRUE(query.SelectTable("Chevaux"));
  query.Execute(false);
  EXPECT_EQ(horses->GetNumRows(), 60);
  EXPECT_EQ(stables->GetNumRows(), 0);
}

TEST_F(QueryTest, ConditionsAreAndedAndDroppedAfterExecute) {
  Query query(&subset);
  ASSERT_TRUE(query.SelectTable("Chevaux"));
  ASSERT_TRUE(query.SelectTable("Chevaux.fkIDEcurie.Ecurie"));
  query.SelectWhereIntGreaterThan("Chevaux.Age", 5);
  query.SelectWhereFloatLessThan("Chevaux.Forme", 12.0f);
  query.Execute(false);
  KeySet expected = KeysWhere(db, "Chevaux", "Chevaux.Age", [&](Join& age, int32_t r) {
    return age.GetInt(r, ROW_INDEX) > 5 && db.GetFloatData("Chevaux.Forme", ROW_INDEX, r) < 12.0f;
  });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ViewKeys(horses), expected);
  // The stables reached through the selected horses' foreign keys.
  KeySet reached;
  Join stableKey(&db, "Chevaux.fkIDEcurie.Ecurie");
  for (int32_t key : expected) {
    // A stable that is missing gives -1, so only existing stable keys are counted as reached.
    int32_t target = stableKey.GetTargetRow(key, ROW_KEY, ROW_KEY);
    if (target > 0) reached.insert(target);
  }
  EXPECT_EQ(ViewKeys(stables), reached);

  // The conditions were dropped: the next condition starts a new chain, and
  // the selection accumulates (the union, each row once).
  query.SelectWhereIntLessThan("Chevaux.Age", 4);
  // true keeps the previous selection and adds rows to it, so the result is the union of both
  // selections.
  query.Execute(true);
  KeySet young = KeysWhere(db, "Chevaux", "Chevaux.Age", [](Join& age, int32_t r) { return age.GetInt(r, 0) < 4; });
  KeySet both = expected;
  both.insert(young.begin(), young.end());
  EXPECT_EQ(ViewKeys(horses), both);
  EXPECT_EQ(horses->GetNumRows(), static_cast<int32_t>(both.size()));
  query.Execute(false);  // kept: the same rows again, nothing added
  EXPECT_EQ(horses->GetNumRows(), static_cast<int32_t>(both.size()));
}

TEST_F(QueryTest, TextConditions) {
  Table* t = db.GetDatabaseTableByName("Chevaux");
  t->GetColumn(1)->SetString(0, "Zorro");
  t->GetColumn(1)->SetString(1, "abel");
  t->GetColumn(1)->SetString(2, "\xe9t\xe9");
  struct Case {
    int32_t op;
    const char* text;
    int32_t key;  // a key that must be selected
    int32_t notKey;
  } cases[] = {
      {QueryCondition::kLessThan, "a", 1, 2},     // upper case sorts before lower case
      {QueryCondition::kGreaterThan, "z", 3, 2},  // byte 0xE9 after "z"
      {QueryCondition::kEqual, "abel", 2, 1},
      {QueryCondition::kDifferent, "abel", 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Each case starts from an empty selection, so rows from the previous case do not carry over.
    subset.ResetAll();
    Query query(&subset);
    query.SelectTable("Chevaux");
    query.SelectWhereString("Chevaux.Nom", k.op, k.text);
    query.Execute(false);
    EXPECT_GE(horses->KeyToRow(k.key), 0);
    EXPECT_EQ(horses->KeyToRow(k.notKey), -1);
  }
  // A missing text selects nothing.
  subset.ResetAll();
  Query query(&subset);
  query.SelectTable("Chevaux");
  query.SelectWhereStringEqual("Chevaux.Nom", nullptr);
  query.Execute(false);
  EXPECT_EQ(horses->GetNumRows(), 0);
}

TEST_F(QueryTest, ForeignKeysFloatsAndDeletedRows) {
  Table* t = db.GetDatabaseTableByName("Chevaux");
  // Key 1 has no stable; key 2's stable key names nothing.
  t->GetColumn(3)->SetInt(0, 0);
  t->GetColumn(3)->SetInt(1, 999);
  t->GetColumn(4)->SetFloat(2, 0.1f);
  Query query(&subset);
  query.SelectTable("Chevaux");
  query.SelectTable("Chevaux.fkIDEcurie.Ecurie");
  query.SelectWhereIntLessThan("Chevaux.ID", 3);
  query.Execute(false);
  EXPECT_EQ(ViewKeys(horses), (KeySet{1, 2}));
  EXPECT_EQ(stables->GetNumRows(), 0);

  // Float equality is exact in single precision.
  subset.ResetAll();
  // The builder writes Forme as a multiple of 0.25, which never equals 0.1f, so key 3 is the only
  // horse that matches.
  query.SelectWhereFloatEqual("Chevaux.Forme", 0.1f);
  query.Execute(false);
  EXPECT_EQ(ViewKeys(horses), (KeySet{3}));

  // Rows marked deleted are not selected, in the driving table or reached.
  subset.ResetAll();
  int32_t stableKey = 0;
  // Starts at key 5 and looks for a live stable used by some horse, leaving out horse 4, which is
  // deleted next.
  for (int32_t horse = 5; horse <= 60 && stableKey == 0; ++horse) {
    int32_t k = db.GetIntData("Chevaux.fkIDEcurie", ROW_KEY, horse);
    if (db.GetTableByName("Ecurie")->IsKey(k)) stableKey = k;
  }
  ASSERT_GT(stableKey, 0);
  t->DeleteRow(4, ROW_KEY);
  db.GetDatabaseTableByName("Ecurie")->DeleteRow(stableKey, ROW_KEY);
  // The earlier conditions were dropped, so all 59 live horses are selected, and the deleted
  // stable is not reached.
  query.Execute(false);
  EXPECT_EQ(horses->KeyToRow(4), -1);
  EXPECT_EQ(horses->GetNumRows(), 59);
  EXPECT_EQ(stables->KeyToRow(stableKey), -1);
}

TEST_F(QueryTest, BadSelectionsAreRefused) {
  Query query(&subset);
  LogCapture log;
  // Each refusal logs a line and leaves only the one valid selection.
  EXPECT_FALSE(query.SelectTable("Joueurs"));  // not selected in the subset
  EXPECT_FALSE(query.SelectTable("Nothing"));
  EXPECT_FALSE(query.SelectTable(nullptr));
  ASSERT_TRUE(query.SelectTable("Chevaux"));
  EXPECT_FALSE(query.SelectTable("Ecurie"));  // does not start at the driving table
  EXPECT_EQ(query.GetNumSelections(), 1);
  EXPECT_GE(log.lines, 4);
  // A condition on a path that names no column holds for no row, whatever
  // it compares, and says so.
  const struct {
    // Even comparisons that a read of 0 would pass (equal to 0, different from 5, less than 1)
    // must select nothing.
    int32_t op, value;
  } cases[] = {{QueryCondition::kEqual, 1}, {QueryCondition::kEqual, 0}, {QueryCondition::kDifferent, 5},
               {QueryCondition::kLessThan, 1}};
  for (const auto& c : cases) {
    log.Clear();
    query.SelectWhereInt("Chevaux.Nothing", c.op, c.value);
    query.Execute(false);
    EXPECT_EQ(horses->GetNumRows(), 0) << c.op << " " << c.value;
    EXPECT_NE(log.text.find("the condition on \"Chevaux.Nothing\" reaches no cell and selects nothing"),
              std::string::npos)
        << log.text;
  }
  query.SelectWhereFloatEqual("Chevaux.Nothing", 0.0f);
  query.SelectWhereStringEqual("Chevaux.Nothing", "");
  query.Execute(false);
  EXPECT_EQ(horses->GetNumRows(), 0);
  Query orphan(nullptr);
  // Without a subset, no table can be selected.
  EXPECT_FALSE(orphan.SelectTable("Chevaux"));
  orphan.Execute(false);
}

// ---------------------------------------------------------------------------
// The same query in SQL against SQLite on the same data.

void Exec(sqlite3* sql, const std::string& statement) {
  char* error = nullptr;
  // ASSERT_EQ leaves only this helper, so callers go on after a failed statement.
  ASSERT_EQ(sqlite3_exec(sql, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// Copies every live row of every table into SQLite, as the same columns.
void Mirror(Database& db, sqlite3* sql) {
  for (int32_t t = 0; t < db.GetNumTables(); ++t) {
    TableBase* table = db.GetTable(t);
    // Table and column names are pasted into the SQL as they are; column 0, the ID, becomes the
    // primary key. Types other than text and float are stored as INTEGER.
    std::string create = "CREATE TABLE " + std::string(table->GetName()) + " (";
    std::string insert = "INSERT INTO " + std::string(table->GetName()) + " VALUES (";
    for (int32_t c = 0; c < table->GetNumColumns(); ++c) {
      const char* type = table->GetColumnType(c) == COLUMN_STRING ? "TEXT" :
                         table->GetColumnType(c) == COLUMN_FLOAT ? "REAL" : "INTEGER";
      create += std::string(c ? ", " : "") + table->GetColumnName(c) + " " + type + (c == 0 ? " PRIMARY KEY" : "");
      insert += c ? ", ?" : "?";
    }
    Exec(sql, create + ")");
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql, (insert + ")").c_str(), -1, &statement, nullptr), SQLITE_OK);
    CellRef cell;
    for (int32_t r = 0; r < table->GetNumRows(); ++r) {
      if (table->IsRowDeleted(r)) continue;
      for (int32_t c = 0; c < table->GetNumColumns(); ++c) {
        table->GetCell(c, r, cell);
        switch (table->GetColumnType(c)) {
          // SQLITE_TRANSIENT makes SQLite copy the text before the cell is read again.
          case COLUMN_STRING: sqlite3_bind_text(statement, c + 1, cell.GetString(), -1, SQLITE_TRANSIENT); break;
          case COLUMN_FLOAT: sqlite3_bind_double(statement, c + 1, cell.GetFloat()); break;
          default: sqlite3_bind_int(statement, c + 1, cell.GetInt()); break;
        }
      }
      ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
      // Reset lets the prepared insert run for the next row, and every column is bound again each
      // time.
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
}

KeySet SqlKeys(sqlite3* sql, const std::string& query) {
  KeySet keys;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(sql, query.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(sql);
  while (sqlite3_step(statement) == SQLITE_ROW)
    if (sqlite3_column_type(statement, 0) != SQLITE_NULL) keys.insert(sqlite3_column_int(statement, 0));
  sqlite3_finalize(statement);
  return keys;
}

TEST(QueryAgainstSqlite, FourTablesJoinedByForeignKeys) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Database db;
    BuildGameDatabase(db, seed, {8, 20, 150, 120});
    // Rows marked deleted but not compacted take no part.
    db.GetDatabaseTableByName("CurrentRace_Inscriptions")->DeleteRow(3, ROW_KEY);
    db.GetDatabaseTableByName("Chevaux")->DeleteRow(7, ROW_KEY);
    sqlite3* sql = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &sql), SQLITE_OK);
    Mirror(db, sql);

    Subset subset(nullptr, &db);
    const char* tables[] = {"CurrentRace_Inscriptions", "Chevaux", "Ecurie", "Joueurs"};
    for (const char* name : tables) subset.SelectTable(name);
    Query query(&subset);
    ASSERT_TRUE(query.SelectTable("CurrentRace_Inscriptions"));
    ASSERT_TRUE(query.SelectTable("CurrentRace_Inscriptions.fkIDCheval.Chevaux"));
    ASSERT_TRUE(query.SelectTable("CurrentRace_Inscriptions.fkIDCheval.Chevaux.fkIDEcurie.Ecurie"));
    // Each selection extends the previous path by one foreign key, down to Joueurs.
    ASSERT_TRUE(query.SelectTable("CurrentRace_Inscriptions.fkIDCheval.Chevaux.fkIDEcurie.Ecurie.fkIDJoueur.Joueurs"));
    query.SelectWhereIntGreaterThan("CurrentRace_Inscriptions.fkIDCheval.Chevaux.Age", 3);
    query.SelectWhereStringLessThan("CurrentRace_Inscriptions.fkIDCheval.Chevaux.fkIDEcurie.Ecurie.Nom", "Ri");
    query.SelectWhereIntDifferent(
        "CurrentRace_Inscriptions.fkIDCheval.Chevaux.fkIDEcurie.Ecurie.fkIDJoueur.Joueurs.bHumain", 1);
    query.SelectWhereFloatGreaterThan("CurrentRace_Inscriptions.Cote", 2.5f);
    query.Execute(false);

    // A value that the path does not reach reads 0 or "", hence COALESCE;
    // texts compare byte-wise, which is SQLite's BINARY collation.
    const std::string from =
        " FROM CurrentRace_Inscriptions i"
        " LEFT JOIN Chevaux c ON c.ID = i.fkIDCheval"
        " LEFT JOIN Ecurie e ON e.ID = c.fkIDEcurie"
        " LEFT JOIN Joueurs j ON j.ID = e.fkIDJoueur"
        " WHERE COALESCE(c.Age, 0) > 3 AND COALESCE(e.Nom, '') < 'Ri'"
        " AND COALESCE(j.bHumain, 0) <> 1 AND i.Cote > 2.5";
    const char* columns[] = {"i.ID", "c.ID", "e.ID", "j.ID"};
    size_t total = 0;
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(tables[t]);
      // DISTINCT: a stable or player reached by several entries appears once in the view.
      KeySet expected = SqlKeys(sql, std::string("SELECT DISTINCT ") + columns[t] + from);
      EXPECT_EQ(ViewKeys(subset.GetTableByName(tables[t])), expected);
      total += expected.size();
    }
    // More than 10 selected keys in all, so an empty result cannot pass.
    EXPECT_GT(total, 10u);
    sqlite3_close(sql);
  }
}

}  // namespace
