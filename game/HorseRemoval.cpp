/*
 * Deletes a horse and everything tied to it. First its planning rows and its agenda rows are
 * marked deleted. Then every key link to it is set to 0: the columns of kHorseLinks, and the sire
 * and dam columns of its offspring. Its own row is marked deleted last. The planning filter is
 * left on the horse, while the horse filter is reset before the function returns.
 */
#include "game/HorseRemoval.h"

#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "database/TableSubset.h"
#include "game/GameRow.h"
#include "game/KeyLinks.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// Columns of whole tables that hold a horse key; a link to a deleted horse
// becomes 0, as the places of a stand-in are.
constexpr GameColumn kHorseLinks[] = {
    GameColumn::Planning_Annee_fkIDChev_1, GameColumn::Planning_Annee_fkIDChev_2,
    GameColumn::Planning_Annee_fkIDChev_3, GameColumn::Planning_Annee_fkIDChev_4,
    GameColumn::Planning_Annee_fkIDChev_5, GameColumn::Planning_Annee_fkIDChev_6,
    GameColumn::Top10_fkIDCheval,          GameColumn::Informations_fkIDCheval,
    GameColumn::Informations_fkIDCheval2,
};

// The offspring of the horse lose their sire or dam: every horse, owned or
// not, ghosts and boarders too.
void ClearParentLinks(ZDServer& server, int32_t horse) {
  // Two passes: the first filters the offspring by sire, the second by dam.
  for (const bool sire : {true, false}) {
    server.ResetHorseFilter();
    server.horseFilter.boarding = 2;
    server.horseFilter.ghost = 4;
    server.horseFilter.ownedOnly = 0;
    (sire ? server.horseFilter.sire : server.horseFilter.dam) = horse;
    server.FilterHorses();
    Join& parent = server.Col(sire ? GameColumn::Chevaux_fkIDPere : GameColumn::Chevaux_fkIDMere);
    // The filtered parent column holds only this horse's offspring, so each visible row gets 0.
    for (int32_t i = parent.GetNumRows() - 1; i >= 0; --i) parent.SetInt(i, ROW_INDEX, 0);
  }
  // Later callers see the horses unfiltered again.
  server.ResetHorseFilter();
}

}  // namespace

void DeleteHorse(ZDServer& server, int32_t horse) {
  // A key that names no horse changes nothing, not even the filters.
  if (!IsHorseKey(server, horse)) return;
  server.FilterPlanning(horse);
  if (TableSubset* planning = server.WorkingSubsetTable(WorkingSubset::SubsetPlanning)) {
    const int32_t rows = planning->GetNumRows();
    // Every row of the planning subset belongs to the horse because of the filter just applied.
    for (int32_t i = 0; i < rows; ++i) planning->DeleteRow(i, ROW_INDEX);
  }
  if (Table* agenda = stable::SourceTable(server, GameColumn::Agenda_fkIDCheval)) {
    Join& owner = server.Col(GameColumn::Agenda_fkIDCheval);
    const int32_t rows = agenda->GetNumRows();
    for (int32_t i = 0; i < rows; ++i)
      if (!agenda->IsRowDeleted(i) && owner.GetInt(i, ROW_INDEX) == horse) agenda->DeleteRow(i, ROW_INDEX);
  }
  ClearKeyLinks(server, kHorseLinks, horse);
  ClearParentLinks(server, horse);
  Table* horses = stable::SourceTable(server, GameColumn::Chevaux_Cheval_ID);
  // Without the horse table the links are still cleared, but no row is deleted.
  if (horses == nullptr) return;
  const int32_t row = horses->KeyToRow(horse);
  // KeyToRow gives a negative row for an unknown key, which is guarded here along with an already
  // deleted row.
  if (row >= 0 && !horses->IsRowDeleted(row)) horses->DeleteRow(row, ROW_INDEX);
}
