// Sales to and purchases from the computer stables, and the stallions.
#include "game/HorseTransfers.h"

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/TableSubset.h"
#include "game/Breeding.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/StableData.h"

namespace {

constexpr int32_t kOwner = 1;      // "Planning_Proprio" row of the player
constexpr int32_t kRaceEntry = 2;  // "Agenda.eEvenementType" of a race entry
constexpr int32_t kTopLevel = 5;
// The number of males marked per race level in Ecurie_UpdateEtalonsExt.
constexpr int32_t kStallionsPerLevel = 4;

// Columns of the owner row that hold horse keys; a sold horse leaves them all.
constexpr GameColumn kFeedingSlots[3] = {GameColumn::Planning_Proprio_fkIDCheval_Alim1,
                                         GameColumn::Planning_Proprio_fkIDCheval_Alim2,
                                         GameColumn::Planning_Proprio_fkIDCheval_Alim3};
constexpr GameColumn kTrainingSlots[3] = {GameColumn::Planning_Proprio_fkIDCheval_Train1,
                                          GameColumn::Planning_Proprio_fkIDCheval_Train2,
                                          GameColumn::Planning_Proprio_fkIDCheval_Train3};

// Makes pending row deletions final. It does nothing when the manager or the game database is
// missing.
void UpdateGameDatabase(ZDServer& server) {
  DatabaseManager* manager = server.GetDatabaseManager();
  DatabaseObject* game = manager != nullptr ? manager->GetDatabase(server.GetGameDatabase()) : nullptr;
  if (game != nullptr) game->Update();
}

// Marks the horse's planning rows deleted; true when it had any.
bool DeletePlanning(ZDServer& server, int32_t horse) {
  // The filter is applied even for horse 0, but nothing is deleted then.
  server.FilterPlanning(horse);
  TableSubset* planning = server.WorkingSubsetTable(WorkingSubset::SubsetPlanning);
  if (planning == nullptr || horse == 0) return false;
  const int32_t rows = planning->GetNumRows();
  for (int32_t i = 0; i < rows; ++i) planning->DeleteRow(i, ROW_INDEX);
  // True only when rows were marked, so callers can skip an update when there was nothing to
  // delete.
  return rows > 0;
}

void DeleteRaceEntries(ZDServer& server, int32_t horse) {
  Join& horses = server.Col(GameColumn::Agenda_fkIDCheval);
  TableBase* agenda = horses.GetFirstTable();
  if (agenda == nullptr) return;
  const int32_t rows = agenda->GetNumRows();
  for (int32_t i = 0; i < rows; ++i) {
    // The deleted flag is read on the source row, since the index in the join may differ from it.
    if (agenda->IsRowDeleted(agenda->RowToSourceRow(i))) continue;
    // Only race entries go; the horse's other agenda events stay.
    if (horses.GetInt(i, ROW_INDEX) == horse &&
        server.Col(GameColumn::Agenda_eEvenementType).GetInt(i, ROW_INDEX) == kRaceEntry)
      agenda->DeleteRow(i, ROW_INDEX);
  }
}

// True when the key names a horse; otherwise logged.
bool IsHorse(ZDServer& server, int32_t horse, const char* operation) {
  if (IsHorseKey(server, horse)) return true;
  Log("%s: no horse of key %d\n", operation, horse);
  return false;
}

}  // namespace

void RemoveFromOwnerSlots(ZDServer& server, const GameColumn (&slots)[3], int32_t value) {
  // Without this guard, three empty slots would match 0 forever, since each shift writes 0 back
  // into the last slot.
  if (value == 0) return;  // empty slots stay where they are
  for (int32_t i = 0; i < 3; ++i) {
    // A value in several slots leaves them all; a moved-up slot is looked at
    // again.
    while (server.Col(slots[i]).GetInt(kOwner, ROW_KEY) == value) {
      // Example: slots {5,7,5} with value 5 become {7,5,0} at i=0. Slot 0 then holds 7, so i moves
      // on. At i=1 the 5 is found again, leaving {7,0,0}.
      for (int32_t j = i; j < 2; ++j)
        server.Col(slots[j]).SetInt(kOwner, ROW_KEY, server.Col(slots[j + 1]).GetInt(kOwner, ROW_KEY));
      server.Col(slots[2]).SetInt(kOwner, ROW_KEY, 0);
    }
  }
}

void Ecurie_VendChevalJoueur(ZDServer& server, int32_t horse) {
  if (!IsHorse(server, horse, "Ecurie_VendChevalJoueur")) return;
  RemoveFromOwnerSlots(server, kFeedingSlots, horse);
  RemoveFromOwnerSlots(server, kTrainingSlots, horse);
  DeleteRaceEntries(server, horse);
  DeletePlanning(server, horse);
  // The deletions are made final before the horse is given to another stable.
  UpdateGameDatabase(server);

  const GameRow h(server, horse);
  // ChooseAIStable gets 0 for a horse of race level 5 and 1 for any other level.
  const int32_t stable = ChooseAIStable(server, h.Int(GameColumn::Chevaux_fkIDNiveauCourse) == kTopLevel ? 0 : 1);
  h.Set(GameColumn::Chevaux_fkIDEcurie, stable);
  h.Set(GameColumn::Chevaux_fkIDVente_Type, 0);
  Log("Cheval transf\xe9r\xe9 \xe0 l'\xe9" "curie %i\n", stable);
}

void Ecurie_AcheteChevalJoueur(ZDServer& server, int32_t horse) {
  if (!IsHorse(server, horse, "Ecurie_AcheteChevalJoueur")) return;
  const GameRow h(server, horse);
  // The player's stable is read from the "Joueurs" row of key 1.
  h.Set(GameColumn::Chevaux_fkIDEcurie, server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(1, ROW_KEY));
  // A planning the horse still has would put its weeks out of step: it goes
  // before the new one is made.
  if (DeletePlanning(server, horse)) UpdateGameDatabase(server);
  // A fresh planning is always created, whether or not an old one was deleted.
  InitHorsePlanning(server, horse);
  h.Set(GameColumn::Chevaux_fkIDVente_Type, 0);
}

void Ecurie_UpdateEtalonsExt(ZDServer& server, int32_t breed) {
  server.ResetHorseFilter();
  server.horseFilter.breed = breed;
  server.FilterHorses();
  Join& top = server.Col(GameColumn::Chevaux_bTopEtalon);
  const int32_t horses = top.GetNumRows();
  // The first pass clears the flag on every horse the breed filter shows, at every level.
  for (int32_t i = 0; i < horses; ++i) top.SetInt(i, ROW_INDEX, 0);

  for (int32_t level = 1; level <= kTopLevel; ++level) {
    server.ResetHorseFilter();
    server.horseFilter.breed = breed;
    server.horseFilter.raceLevel = level;
    server.horseFilter.sex = 1;
    // Sex 1 is filtered together with the breed and the level.
    server.FilterHorses();
    // The horses are sorted by total gains, highest first (-1). The marks below follow that sorted
    // order.
    stable::SortInRowOrder(server.Col(GameColumn::Chevaux_Gains), -1);
    const int32_t count = top.GetNumRows();
    // A level with fewer than four such horses marks them all.
    for (int32_t p = 0; p < count && p < kStallionsPerLevel; ++p) top.SetInt(p, ROW_SORTED, 1);
  }
}
