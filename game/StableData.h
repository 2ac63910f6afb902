#pragma once
// Small reads shared by the stable management: the player's stable, whether a
// key names a row, the keys an accessor currently sees, rankings of keys by a
// value, money sums held at the int range, and the texts of the current
// language by key.
#include <cstdint>
#include <vector>

#include "game/GameColumns.h"

class DatabaseObject;
class Join;
class Table;
class ZDServer;

namespace stable {

// The human player is row key 1 of "Joueurs"; his stable is its "fkIDEcurie".
constexpr int32_t kHumanPlayer = 1;
int32_t PlayerStable(ZDServer& server);

// The game database object the server is bound to; null when none.
DatabaseObject* GameDatabaseObject(ZDServer& server);
// The real table under an accessor's first table (also for accessors bound on
// a working subset); null when unbound.
Table* SourceTable(ZDServer& server, GameColumn column);

// True when key names a live row of the table of that column (whatever
// working subset the column's accessor is bound on; a row marked deleted does
// not count).
bool RowExists(ZDServer& server, GameColumn column, int32_t key);

// The keys of the rows the accessor on keyColumn sees, in row index order;
// rows marked deleted are left out. For an accessor on a working subset these
// are the rows of its current filter.
std::vector<int32_t> VisibleKeys(ZDServer& server, GameColumn keyColumn);

// A key with the value it is ranked by.
struct Ranked {
  double value;
  int32_t key;
};
// The keys with their value read by key from valueColumn.
std::vector<Ranked> RankBy(ZDServer& server, const std::vector<int32_t>& keys, GameColumn valueColumn);
// Sorts ascending (or descending); equal values keep their order, so the
// result is the same on every run.
void SortRanked(std::vector<Ranked>& ranked, bool descending);
// Sorts the accessor's first table by its value, equal values in row order.
// A table or working subset otherwise keeps the order of its last sort in
// memory and equal values would follow it; a saved game keeps only the rows,
// so a game continued from its save would break the ties another way than
// the game played on.
void SortInRowOrder(Join& column, int32_t direction);
// Position (from 0) of key in a ranking, -1 when absent.
int32_t PositionOf(const std::vector<Ranked>& ranked, int32_t key);

// a + b held at the int range instead of wrapping.
int32_t AddMoney(int32_t a, int64_t b);
// A sum of amounts held at the int range.
int32_t ClampMoney(int64_t amount);

// The text of a row of the current language's local strings or formatted
// strings table by key; "" without "Local DB" or for a key that names no row.
const char* LocalString(ZDServer& server, int32_t key);
const char* FormattedString(ZDServer& server, int32_t key);

}  // namespace stable
