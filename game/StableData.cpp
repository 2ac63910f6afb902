/*
 * Implements the shared reads declared in the header. Each one reaches the data through the
 * server's column accessors (Join) by GameColumn, reading either by row key or by row index. When
 * the database, table or string table is absent, each falls back to null, false, -1 or "". The
 * ranking helpers chain together: collect keys (for example from VisibleKeys), pair each key with
 * a value in RankBy, stable-sort, then look a key up with PositionOf. Money helpers widen to 64
 * bits before clamping.
 */
#include "game/StableData.h"

#include <algorithm>
#include <limits>

#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "database/Table.h"
#include "database/TableBase.h"
#include "game/ZDServer.h"

namespace stable {

int32_t PlayerStable(ZDServer& server) {
  return server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(kHumanPlayer, ROW_KEY);
}

DatabaseObject* GameDatabaseObject(ZDServer& server) {
  DatabaseManager* manager = server.GetDatabaseManager();
  // A game database id of 0 is treated as unbound, and the manager is not asked for it.
  if (manager == nullptr || server.GetGameDatabase() == 0) return nullptr;
  return manager->GetDatabase(server.GetGameDatabase());
}

Table* SourceTable(ZDServer& server, GameColumn column) {
  TableBase* first = server.Col(column).GetFirstTable();
  return first != nullptr ? first->GetSourceTable() : nullptr;
}

bool RowExists(ZDServer& server, GameColumn column, int32_t key) {
  Table* table = SourceTable(server, column);
  // Keys of zero or below are rejected before KeyToRow. A negative row back from KeyToRow means
  // the key is unknown to the table.
  if (table == nullptr || key <= 0) return false;
  const int32_t row = table->KeyToRow(key);
  return row >= 0 && !table->IsRowDeleted(row);
}

std::vector<int32_t> VisibleKeys(ZDServer& server, GameColumn keyColumn) {
  Join& join = server.Col(keyColumn);
  std::vector<int32_t> keys;
  const int32_t n = join.GetNumRows();
  keys.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    // Reads the key column by row index and drops any value not above 0.
    const int32_t key = join.GetInt(i, ROW_INDEX);
    if (key > 0) keys.push_back(key);
  }
  return keys;
}

std::vector<Ranked> RankBy(ZDServer& server, const std::vector<int32_t>& keys, GameColumn valueColumn) {
  Join& join = server.Col(valueColumn);
  // The column type is checked once. Int values are widened to double so float and int columns
  // rank on one scale, e.g. an int 7 ranks as 7.0.
  const bool isFloat = join.GetDataType() == COLUMN_FLOAT;
  std::vector<Ranked> ranked;
  ranked.reserve(keys.size());
  for (int32_t key : keys) {
    const double value = isFloat ? static_cast<double>(join.GetFloat(key, ROW_KEY)) : join.GetInt(key, ROW_KEY);
    ranked.push_back({value, key});
  }
  return ranked;
}

void SortRanked(std::vector<Ranked>& ranked, bool descending) {
  std::stable_sort(ranked.begin(), ranked.end(), [descending](const Ranked& a, const Ranked& b) {
    return descending ? a.value > b.value : a.value < b.value;
  });
}

void SortInRowOrder(Join& column, int32_t direction) {
  if (TableBase* first = column.GetFirstTable()) first->RestartOrder();
  column.Sort(direction);
}

// Linear search where the first match wins, so with a duplicated key the earliest position is
// returned.
int32_t PositionOf(const std::vector<Ranked>& ranked, int32_t key) {
  for (size_t i = 0; i < ranked.size(); ++i)
    if (ranked[i].key == key) return static_cast<int32_t>(i);
  return -1;
}

int32_t ClampMoney(int64_t amount) {
  if (amount > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (amount < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(amount);
}

// Example: 2,000,000,000 + 500,000,000 gives 2.5e9 in 64 bits, and ClampMoney returns
// 2,147,483,647.
int32_t AddMoney(int32_t a, int64_t b) { return ClampMoney(static_cast<int64_t>(a) + b); }

const char* LocalString(ZDServer& server, int32_t key) {
  Join* strings = server.LocalStrings();
  // Only a missing string table is handled here; a key with no row is left to Join::GetString.
  return strings != nullptr ? strings->GetString(key, ROW_KEY) : "";
}

const char* FormattedString(ZDServer& server, int32_t key) {
  Join* strings = server.FormattedStrings();
  return strings != nullptr ? strings->GetString(key, ROW_KEY) : "";
}

}  // namespace stable
