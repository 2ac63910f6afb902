// The managers' part of the week: the stable manager's automatic care of the
// player's horses, and the morale manager's new management style.
#include <cstdint>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/ActivityCodes.h"
#include "game/GameRow.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"

namespace {

// The eight feeds in the order of "Chevaux.Alim_Found_ilist": the ration and
// the ration the horse needs.
struct Feed {
  GameColumn ration;
  GameColumn preferred;
};
constexpr Feed kFeeds[8] = {
    {GameColumn::Chevaux_Alim_Herbe, GameColumn::Chevaux_PrefAlim_Herbe},
    {GameColumn::Chevaux_Alim_Foin, GameColumn::Chevaux_PrefAlim_Foin},
    {GameColumn::Chevaux_Alim_Paille, GameColumn::Chevaux_PrefAlim_Paille},
    {GameColumn::Chevaux_Alim_Betterave, GameColumn::Chevaux_PrefAlim_Betterave},
    {GameColumn::Chevaux_Alim_Carotte, GameColumn::Chevaux_PrefAlim_Carotte},
    {GameColumn::Chevaux_Alim_Avoine, GameColumn::Chevaux_PrefAlim_Avoine},
    {GameColumn::Chevaux_Alim_Son, GameColumn::Chevaux_PrefAlim_Son},
    {GameColumn::Chevaux_Alim_Tourteau, GameColumn::Chevaux_PrefAlim_Tourteau},
};

// Equipment worn from a knowledge level on: what the horse prefers.
struct Equipment {
  int32_t knowledge;
  GameColumn worn;
  GameColumn preferred;
};
constexpr Equipment kEquipment[3] = {
    {9, GameColumn::Chevaux_Bouchons, GameColumn::Chevaux_PrefBouchons},
    {8, GameColumn::Chevaux_Oeilleres, GameColumn::Chevaux_PrefOeilleres},
    {7, GameColumn::Chevaux_Familier, GameColumn::Chevaux_PrefFamilier},
};

// The farrier's round: not in a week of rest, illness, injury or pregnancy.
bool FarrierMayCome(int32_t activity) {
  return activity != activities::kRest && activity != activities::kIll && activity != activities::kInjured &&
         activity != activities::kPregnant;
}

// Key of the human player's last staff member of that type, 0 when he has
// none. Leaves the staff filter on the human player.
int32_t LastStaffOfType(ZDServer& server, int32_t type) {
  server.FilterStaff(stable::kHumanPlayer);
  Join& types = server.Col(GameColumn::Personnel_Int_Type);
  int32_t found = 0;
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID))
    if (types.GetInt(key, ROW_KEY) == type) found = key;
  return found;
}

void CareFor(ZDServer& server, int32_t horse, bool farrierWeek, int32_t offset, double osteoThreshold) {
  const GameRow h(server, horse);
  server.FilterPlanning(horse);
  const int32_t activity = server.Col(GameColumn::Planning_Activite).GetInt(offset, ROW_INDEX);
  if (h.Float(GameColumn::Chevaux_QualiteSabots) == 0.0f && farrierWeek && FarrierMayCome(activity))
    h.Set(GameColumn::Chevaux_Soin_MF, 1);
  h.Set(GameColumn::Chevaux_Soin_Veto, 1);

  // Injury load against resistance; a resistance of 0 makes any load too much.
  const float injury = h.Float(GameColumn::Chevaux_Blessure);
  const float resistance = h.Float(GameColumn::Chevaux_Resistance);
  const bool osteo = resistance != 0.0f ? injury / resistance >= osteoThreshold : injury > 0.0f;
  if (osteo) h.Set(GameColumn::Chevaux_Soin_Osteo, 1);

  const int32_t knowledge = h.Int(GameColumn::Chevaux_Connaissance);
  for (const Equipment& e : kEquipment)
    if (knowledge >= e.knowledge) h.Set(e.worn, h.Int(e.preferred));

  Join& found = server.Col(GameColumn::Chevaux_Alim_Found_ilist);
  const int32_t known = found.GetListSize(horse, ROW_KEY);
  for (int32_t f = 0; f < 8 && f < known; ++f)
    if (found.GetListInt(horse, ROW_KEY, f) != 0) h.Set(kFeeds[f].ration, h.Int(kFeeds[f].preferred));
}

}  // namespace

void AutomaticCare(ZDServer& server, int32_t week, int32_t offset) {
  const int32_t manager = LastStaffOfType(server, kStaffCareManager);
  if (manager == 0) return;
  const int64_t organisation =
      sim::RoundToInt(server.Col(GameColumn::Personnel_Int_OrganisationDeBase).GetFloat(manager, ROW_KEY));
  const double osteoThreshold = 1.0 - 0.1 * static_cast<double>(organisation);
  // The farrier comes every (4 - organisation) weeks; a manager of
  // organisation 4 would divide by zero, so he sends him every week.
  const int64_t round = 4 - organisation;
  const bool farrierWeek = round == 0 || week % round == 0;

  SelectHorses(server, 0, 0, 1, stable::PlayerStable(server));
  for (int32_t horse : stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID))
    CareFor(server, horse, farrierWeek, offset, osteoThreshold);
}

void DrawManagementType(ZDServer& server) {
  if (LastStaffOfType(server, kStaffMoraleManager) == 0) return;
  server.Col(GameColumn::GameInfo_eManagementType).SetInt(0, ROW_INDEX, sim::RandomInt(1, 4));
}
