/*
 * Removes one jockey: finds his row in the jockeys table, zeroes his key in the calendar and
 * ranking columns, then marks the row deleted.
 */
#include "game/JockeyRemoval.h"

#include "database/DatabaseTypes.h"
#include "database/Table.h"
#include "game/KeyLinks.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// Columns of whole tables that hold a jockey's past.
constexpr GameColumn kJockeyLinks[] = {
    GameColumn::Planning_Annee_fkIDJockey_1, GameColumn::Planning_Annee_fkIDJockey_2,
    GameColumn::Planning_Annee_fkIDJockey_3, GameColumn::Planning_Annee_fkIDJockey_4,
    GameColumn::Planning_Annee_fkIDJockey_5, GameColumn::Planning_Annee_fkIDJockey_6,
    GameColumn::Top10_fkIDJockey,
};

}  // namespace

void DeleteJockey(ZDServer& server, int32_t jockey) {
  Table* jockeys = stable::SourceTable(server, GameColumn::Jockeys_Jockeys_ID);
  if (jockeys == nullptr || jockey <= 0) return;
  const int32_t row = jockeys->KeyToRow(jockey);
  // A key without a live row returns before any link is touched, so deleting the same jockey twice
  // changes nothing.
  if (row < 0 || jockeys->IsRowDeleted(row)) return;
  ClearKeyLinks(server, kJockeyLinks, jockey);
  jockeys->DeleteRow(row, ROW_INDEX);
}
