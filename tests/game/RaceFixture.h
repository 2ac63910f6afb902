#pragma once
// What the race-meeting tests share: an application rig with the sample game
// database loaded and bound, and short ways to write rows and cells of it by
// table and column name.
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "database/Database.h"
#include "database/Table.h"
#include "game/ZDServer.h"
#include "platform/CrtRandom.h"
#include "tests/game/GameServerFixture.h"

class RaceFixture : public GameServerFixture {
protected:
  using Cells = std::initializer_list<std::pair<const char*, double>>;

  void SetUp() override {
    GameServerFixture::SetUp();
    rig_ = std::make_unique<AppRig>();
    db_ = LoadSample(rig_->databases);
    ASSERT_FALSE(HasFailure()) << "the sample game database did not load";
    server().Create_C_Joins(db_);
    ASSERT_EQ(server().MissingColumnCount(), 0);
    platform::CrtSrand(12345);
  }
  void TearDown() override {
    rig_.reset();
    GameServerFixture::TearDown();
  }

  ZDServer& server() { return *rig_->server; }
  Database& db() { return *rig_->databases.AsDatabase(db_); }
  Table& table(const char* name) {
    Table* t = db().GetDatabaseTableByName(name);
    // A missing table ends the test (Google Test reports the exception)
    // rather than handing back a null reference.
    if (t == nullptr) throw std::runtime_error(std::string("no table ") + name);
    return *t;
  }

  // Writes numbers into the row of that key, by column name; int columns
  // take the value truncated.
  void Set(const char* tableName, int32_t key, Cells cells) {
    for (const auto& [column, value] : cells) {
      const std::string path = std::string(tableName) + "." + column;
      Table& t = table(tableName);
      const int32_t col = t.GetColumnIndex(column);
      ASSERT_GE(col, 0) << path;
      if (t.GetColumnType(col) == COLUMN_FLOAT)
        ASSERT_TRUE(db().SetFloatData(path.c_str(), ROW_KEY, key, static_cast<float>(value))) << path;
      else
        ASSERT_TRUE(db().SetIntData(path.c_str(), ROW_KEY, key, static_cast<int32_t>(value))) << path;
    }
  }
  // Adds the row of that key (it must be free) and writes its cells.
  void Add(const char* tableName, int32_t key, Cells cells = {}) {
    ASSERT_GE(table(tableName).AddRow(key), 0) << tableName << " key " << key;
    Set(tableName, key, cells);
  }
  // Removes every row of the table.
  void Empty(const char* tableName) {
    table(tableName).DeleteAllRows();
    table(tableName).DeleteNow();
  }

  int32_t Int(const char* tableName, int32_t key, const char* column) {
    return db().GetIntData((std::string(tableName) + "." + column).c_str(), ROW_KEY, key);
  }
  float Float(const char* tableName, int32_t key, const char* column) {
    return db().GetFloatData((std::string(tableName) + "." + column).c_str(), ROW_KEY, key);
  }
  std::string Text(const char* tableName, int32_t key, const char* column) {
    return db().GetStringData((std::string(tableName) + "." + column).c_str(), ROW_KEY, key);
  }
  int32_t Rows(const char* tableName) {
    Table& t = table(tableName);
    int32_t n = 0;
    for (int32_t r = 0; r < t.GetNumRows(); ++r) n += t.IsRowDeleted(r) ? 0 : 1;
    return n;
  }

  std::unique_ptr<AppRig> rig_;
  int32_t db_ = 0;
};
