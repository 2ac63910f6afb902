// Each player's week: staff morale and occupation, the budget that becomes the
// treasury, the loan's remaining weeks, building works and the staff the
// player has dismissed.
#include <cstdint>
#include <limits>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/Budget.h"
#include "game/GameMessages.h"
#include "game/HorseTransfers.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kDebtText = 138;
constexpr int32_t kBuildingDoneText = 131;

constexpr GameColumn kManagementSlots[3] = {GameColumn::Planning_Proprio_fkIDCheval_Manage1,
                                            GameColumn::Planning_Proprio_fkIDCheval_Manage2,
                                            GameColumn::Planning_Proprio_fkIDCheval_Manage3};

// The treasury of player row i becomes its forecast; a debt is told.
void SettleTreasury(ZDServer& server, int32_t i) {
  const int32_t forecast = server.Col(GameColumn::Joueurs_BudgetPrevisionnel).GetInt(i, ROW_INDEX);
  server.Col(GameColumn::Joueurs_Tresorerie).SetInt(i, ROW_INDEX, forecast);
  if (forecast >= 0) return;
  const int32_t row = AddInformation(server, kInfoStable, kDebtText);
  if (row >= 0)
    server.Col(GameColumn::Informations_DataInt1)
        .SetInt(row, ROW_INDEX, stable::ClampMoney(-static_cast<int64_t>(forecast)));
}

// One week less of the loan of player row i; a loan whose weeks are over is
// no longer his.
void CountDownLoan(ZDServer& server, int32_t i) {
  Join& left = server.Col(GameColumn::Joueurs_Emprunt_DureeRest);
  const int32_t weeks = left.GetInt(i, ROW_INDEX);
  if (weeks == 0 || weeks == std::numeric_limits<int32_t>::min()) return;
  left.SetInt(i, ROW_INDEX, weeks - 1);
  if (weeks - 1 == 0) server.Col(GameColumn::Joueurs_fkIDEmprunt).SetInt(i, ROW_INDEX, 0);
}

// One week less of every building under works; a finished one replaces what
// the slot held, and the player is told its new level.
void AdvanceBuildingWorks(ZDServer& server) {
  Table* slots = stable::SourceTable(server, GameColumn::Batiments_BuildTimeLeft);
  if (slots == nullptr) return;
  Join& left = server.Col(GameColumn::Batiments_BuildTimeLeft);
  const int32_t n = slots->GetNumRows();
  for (int32_t r = 0; r < n; ++r) {
    if (slots->IsRowDeleted(r)) continue;
    const int32_t weeks = left.GetInt(r, ROW_INDEX);
    if (weeks == 0 || weeks == std::numeric_limits<int32_t>::min()) continue;
    left.SetInt(r, ROW_INDEX, weeks - 1);
    if (weeks - 1 != 0) continue;
    const int32_t built = server.Col(GameColumn::Batiments_fkIDBatenConstr).GetInt(r, ROW_INDEX);
    server.Col(GameColumn::Batiments_fkIDBatiment).SetInt(r, ROW_INDEX, built);
    server.Col(GameColumn::Batiments_fkIDBatenConstr).SetInt(r, ROW_INDEX, 0);
    const int32_t info = AddInformation(server, kInfoStable, kBuildingDoneText);
    if (info < 0) continue;
    server.Col(GameColumn::Informations_fkIDBatiment)
        .SetInt(info, ROW_INDEX, server.Col(GameColumn::Batiments_Batiments_ID).GetInt(r, ROW_INDEX));
    server.Col(GameColumn::Informations_DataInt1)
        .SetInt(info, ROW_INDEX, server.Col(GameColumn::Batiments_DB_Niveau).GetInt(built, ROW_KEY));
  }
}

// The horses of stable 1 lose the lad who left; a head trainer who left
// hands the horses he trained to the training centre.
void ReleaseHorsesOf(ZDServer& server, int32_t staff, int32_t type) {
  SelectHorses(server, 0, 0, 1, kStableOne);
  Join& lad = server.Col(GameColumn::Planning_fkIDLad);
  Join& trainer = server.Col(GameColumn::Planning_TypeEntraineur);
  for (int32_t horse : stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID)) {
    server.FilterPlanning(horse);
    if (lad.GetInt(0, ROW_INDEX) == staff) lad.SetInt(0, ROW_INDEX, 0);
    if (type == kStaffHeadTrainer && trainer.GetInt(0, ROW_INDEX) == kStaffHeadTrainer)
      trainer.SetInt(0, ROW_INDEX, 1);
  }
}

// The staff the player dismissed leave him: back on the market asking 10%
// more, out of the owner's management slots and away from the horses.
void DismissStaff(ZDServer& server, int32_t player) {
  server.FilterStaff(player);
  Join& dismissed = server.Col(GameColumn::Personnel_Int_A_Virer);
  struct Leaving {
    int32_t key;
    int32_t type;
  };
  std::vector<Leaving> leaving;
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID))
    if (dismissed.GetInt(key, ROW_KEY) != 0)
      leaving.push_back({key, server.Col(GameColumn::Personnel_Int_Type).GetInt(key, ROW_KEY)});

  Join& salary = server.Col(GameColumn::Personnel_Int_Salaire);
  for (const Leaving& s : leaving) {
    salary.SetInt(s.key, ROW_KEY, sim::TruncateToInt(1.1 * salary.GetInt(s.key, ROW_KEY)));
    dismissed.SetInt(s.key, ROW_KEY, 0);
    server.Col(GameColumn::Personnel_Int_fkIDJoueur).SetInt(s.key, ROW_KEY, 0);
    RemoveFromOwnerSlots(server, kManagementSlots, s.key);
    if (s.type == kStaffLad || s.type == kStaffHeadTrainer) ReleaseHorsesOf(server, s.key, s.type);
  }
}

}  // namespace

void SettlePlayers(ZDServer& server) {
  const int32_t players = server.GetPlayerCount();
  for (int32_t i = 0; i < players; ++i) {
    const int32_t player = i + 1;
    // The staff and the buildings are the human player's: their week is
    // settled once, not once for every player row.
    if (i == 0) Ecurie_UpdateOccupationEtMoralPersonnel(server, kStaffModeWeekly, 0);
    Ecurie_UpdateBudget(server, player, 1);
    SettleTreasury(server, i);
    CountDownLoan(server, i);
    if (i == 0) AdvanceBuildingWorks(server);
    DismissStaff(server, player);
  }
}
