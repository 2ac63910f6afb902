// A new horse's planning: 70 weeks at rest, the training settings in its
// first week, and the standard rations and care staff.
#include "core/Log.h"
#include "database/TableSubset.h"
#include "game/ActivityCodes.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseTraining.h"

namespace {

constexpr int32_t kPlanningWeeks = 70;

constexpr GameColumn kRations[8] = {
    GameColumn::Chevaux_Alim_Herbe,   GameColumn::Chevaux_Alim_Foin,    GameColumn::Chevaux_Alim_Paille,
    GameColumn::Chevaux_Alim_Betterave, GameColumn::Chevaux_Alim_Carotte, GameColumn::Chevaux_Alim_Avoine,
    GameColumn::Chevaux_Alim_Son,     GameColumn::Chevaux_Alim_Tourteau,
};

}  // namespace

// Writes the rest code into the planning row of that key.
void SetRestActivity(ZDServer& server, int32_t planningKey) {
  server.Col(GameColumn::Planning_Activite).SetInt(planningKey, ROW_KEY, activities::kRest);
}

void InitHorsePlanning(ZDServer& server, int32_t horse) {
  // An unknown horse is logged and nothing is created.
  if (!IsHorseKey(server, horse)) {
    Log("InitHorsePlanning: no horse of key %d\n", horse);
    return;
  }
  TableSubset* planning = server.WorkingSubsetTable(WorkingSubset::SubsetPlanning);
  int32_t keys[kPlanningWeeks];
  int32_t added = 0;
  // Adds up to 70 rows, stopping at a missing subset or a failed add; each row's index is
  // converted to its key.
  while (planning != nullptr && added < kPlanningWeeks) {
    const int32_t index = planning->AddRow(0);
    if (index < 0) break;
    keys[added++] = planning->ConvertRow(index, ROW_INDEX, ROW_KEY);
  }
  // A short planning is still set up with the weeks that were added.
  if (added < kPlanningWeeks) Log("InitHorsePlanning: only %d of %d planning weeks added for horse %d\n", added, kPlanningWeeks, horse);
  server.FilterPlanning(0);
  for (int32_t i = 0; i < added; ++i) {
    server.Col(GameColumn::Planning_fkIDCheval).SetInt(keys[i], ROW_KEY, horse);
    SetRestActivity(server, keys[i]);
  }
  const GameRow h(server, horse);
  // All eight rations are set to 2, even when no planning week was added.
  for (GameColumn ration : kRations) h.Set(ration, 2);
  if (added > 0) {
    // The first week holds the training settings that the weekly run reads from its ring's first
    // slot; trainer type 1 is the training centre, so a new horse's lad is ignored until the type
    // changes.
    const GameRow first(server, keys[0]);
    first.Set(GameColumn::Planning_TypeEntraineur, 1);
    first.Set(GameColumn::Planning_TrainCentre_Type, 1);
    first.Set(GameColumn::Planning_TrainEntraineur_Endurance, 20);
    first.Set(GameColumn::Planning_TrainEntraineur_Vitesse, 20);
    first.Set(GameColumn::Planning_TrainEntraineur_Acceleration, 20);
    first.Set(GameColumn::Planning_TrainEntraineur_Connaissance, 10);
    first.Set(GameColumn::Planning_TrainEntraineur_Technique, 15);
    first.Set(GameColumn::Planning_TrainEntraineur_Comportement, 15);
  }
  // The farrier, osteopath and vet are set to fixed staff keys.
  h.Set(GameColumn::Chevaux_fkIDMF, 12);
  h.Set(GameColumn::Chevaux_fkIDOsteo, 4);
  h.Set(GameColumn::Chevaux_fkIDVeto, 8);
  // The weekly training choice runs again, so that the new planning's week
  // gets its activity and lad at once.
  UpdateHorseTraining(server);
}
