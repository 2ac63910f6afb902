/*
 * Takes each live entry's key and start-grid position for one race, and reuses them while held;
 * the player is looked up at every ask.
 */
#include "game/RunnerOrder.h"

#include "database/Join.h"
#include "database/TableBase.h"
#include "game/ZDServer.h"

int32_t RunnerOrder::PositionOf(ZDServer& server, int32_t raceKey, int32_t player, bool hold) {
  // A held order for the same race is reused; any other ask sorts and takes it again, so an unheld
  // ask always re-sorts.
  if (!held_ || race_ != raceKey) Take(server, raceKey);
  held_ = hold;
  Join& players = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  for (const Entry& entry : entries_)
    if (players.GetInt(entry.key, ROW_KEY) == player) return entry.position;
  return -1;
}

void RunnerOrder::Take(ZDServer& server, int32_t raceKey) {
  server.SortEntriesByGrid(raceKey);
  race_ = raceKey;
  entries_.clear();
  Join& players = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  TableBase* table = players.GetFirstTable();
  if (table == nullptr) return;
  const int32_t n = players.GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    // Deleted rows are skipped; each kept row's key and sorted position come from the table's row
    // conversions.
    if (table->IsRowDeleted(table->RowToSourceRow(i))) continue;
    entries_.push_back({table->ConvertRow(i, ROW_INDEX, ROW_KEY), table->ConvertRow(i, ROW_INDEX, ROW_SORTED)});
  }
}
