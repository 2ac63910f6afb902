/*
 * Updates the player's staff each week, on hiring and on dismissal, and creates new staff rows.
 * Ecurie_UpdateOccupationEtMoralPersonnel first filters the staff of player 1 and adjusts base
 * morale according to the mode (WeeklyMorale in the weekly mode). It then turns base plus bonus
 * into this week's morale and the lads' skills, lets a morale manager lift the two lowest morales,
 * and finally calls UpdateOccupation. UpdateOccupation spreads horse, administration and
 * maintenance work over the staff's capacities. The staff keys are read once, so every step acts
 * on the same members; UpdateOccupation also leaves the server's horse and planning filters
 * changed.
 */
#include "game/StaffManagement.h"

#include <algorithm>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/TableSubset.h"
#include "game/ActivityCodes.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/OwnerPlanning.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// Size of each lad's innate skill list and of kLadSkillColumns. CreateStaffMember sizes the list
// to this, and the update reads elements 0 to 7.
constexpr int32_t kLadSkills = 8;

// A lad's current skills, in the order of "TrainingInit_flist".
constexpr GameColumn kLadSkillColumns[kLadSkills] = {
    GameColumn::Personnel_Int_Training_Repos,           GameColumn::Personnel_Int_Training_RemiseEnForme,
    GameColumn::Personnel_Int_Training_CanterEntretien, GameColumn::Personnel_Int_Training_CanterVitesse,
    GameColumn::Personnel_Int_Training_CanterEndurance, GameColumn::Personnel_Int_Training_CanterAccel,
    GameColumn::Personnel_Int_Training_Comportement,    GameColumn::Personnel_Int_Training_Technique};

// Information texts about the staff.
constexpr int32_t kHighMoraleText = 139;
constexpr int32_t kLowMoraleText = 140;
constexpr int32_t kVeryLowMoraleText = 141;

// Activities during which a horse's lad has no work with it: racing week, ill,
// injured, pregnant.
bool LadIdle(int32_t activity) {
  return activity == activities::kRacingWeek || activity == activities::kIll || activity == activities::kInjured ||
         activity == activities::kPregnant;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Morale, base morale and lad skills are all held from 1 to 99, e.g. 104.2 becomes 99 and -3
// becomes 1.
float ClampMorale(float v) { return Clamp(v, 1.0f, 99.0f); }

Join& Staff(ZDServer& server, GameColumn column) { return server.Col(column); }

void PostStaffInformation(ZDServer& server, int32_t text, int32_t staffKey) {
  const int32_t row = AddInformation(server, kInfoStaff, text);
  // A negative row is taken to mean no item was added, and then no name is written.
  if (row < 0) return;
  server.Col(GameColumn::Informations_DataString1)
      .SetString(row, ROW_INDEX, server.Col(GameColumn::Personnel_Int_Nom).GetString(staffKey, ROW_KEY));
}

// The keys of the staff ordered by morale, lowest first; equal morales keep
// their row order.
std::vector<int32_t> ByMorale(ZDServer& server, const std::vector<int32_t>& staff) {
  // SortRanked ascending is stable, so ties stay in the order of the staff list.
  std::vector<stable::Ranked> ranked = stable::RankBy(server, staff, GameColumn::Personnel_Int_Moral);
  stable::SortRanked(ranked, false);
  std::vector<int32_t> keys;
  keys.reserve(ranked.size());
  for (const stable::Ranked& r : ranked) keys.push_back(r.key);
  return keys;
}

// The weekly morale: last week's is kept, the others' morale spreads, the
// owner's attention helps, a matching management style lifts the base morale
// and another one wears it down, and now and then a preferred style changes.
void WeeklyMorale(ZDServer& server, const std::vector<int32_t>& staff) {
  Join& moral = Staff(server, GameColumn::Personnel_Int_Moral);
  Join& base = Staff(server, GameColumn::Personnel_Int_MoralDeBase);
  Join& stability = Staff(server, GameColumn::Personnel_Int_Stabilite);
  Join& style = Staff(server, GameColumn::Personnel_Int_eManagementType);
  // Previous morale is copied for every member before any morale changes, so it keeps the values
  // from before this update.
  for (int32_t key : staff)
    Staff(server, GameColumn::Personnel_Int_Moral_Precedent).SetFloat(key, ROW_KEY, moral.GetFloat(key, ROW_KEY));

  const int32_t gameStyle = server.Col(GameColumn::GameInfo_eManagementType).GetInt(0, ROW_INDEX);
  for (size_t i = 0; i < staff.size(); ++i) {
    const int32_t key = staff[i];
    const float st = stability.GetFloat(key, ROW_KEY);
    float bonus = 0.0f;
    // Only members earlier in the list affect member i, so the first member gets no spread bonus.
    // A colleague above 90 adds 0 to 5. A colleague below a random threshold between 10 and 20
    // subtracts base × stability × 0.002, e.g. base 15 and stability 50 subtract 1.5.
    for (size_t j = 0; j < i; ++j) {
      const float other = base.GetFloat(staff[j], ROW_KEY);
      if (other > 90.0f)
        bonus += sim::Uniform(0.0f, 5.0f);
      else if (other < 20.0f - sim::Uniform(0.0f, 10.0f))
        bonus -= other * st * 0.002f;
    }
    if (IsOwnerManaged(server, kOwnerManagement, key) != 0) bonus += 10.0f;
    Staff(server, GameColumn::Personnel_Int_Moral_Bonus).SetFloat(key, ROW_KEY, bonus);

    float bm = base.GetFloat(key, ROW_KEY);
    if (style.GetInt(key, ROW_KEY) == gameStyle) {
      // A base morale below 1 (never stored by the update, but possible in
      // data) is lifted as if it were 1 instead of dividing by zero.
      const float divisor = bm < 1.0f ? 1.0f : bm;
      // Example: base 50 and stability 50 gain 1.5 × 20 / 50 + 0.5 = 1.1, giving 51.1. A base of
      // 10 gains 3.5 instead, so low morale rises faster.
      bm = bm + (1.0f + 0.01f * st) * 20.0f / divisor + 0.5f;
    } else {
      // Example: base 50 and stability 50 lose 0.015 × 50 / 1.5 = 0.5, giving 49.5. Higher
      // stability slows the fall.
      bm = bm - 0.015f * bm / (1.0f + 0.01f * st);
    }
    // About a 1 in 76 chance per member per call; the new style, 1 to 4, can equal the old one.
    if (sim::Draw() % 76 == 3) style.SetInt(key, ROW_KEY, sim::RandomInt(1, 4));
    // Only base morale is clamped here; the bonus is stored unclamped.
    base.SetFloat(key, ROW_KEY, ClampMorale(bm));
  }
}

// The staff's capacity and work this week, and the work left for external
// staff.
void UpdateOccupation(ZDServer& server, const std::vector<int32_t>& staff) {
  Join& occupation = Staff(server, GameColumn::Personnel_Int_Occupation);
  Join& organisation = Staff(server, GameColumn::Personnel_Int_Organisation);
  Join& baseOrganisation = Staff(server, GameColumn::Personnel_Int_OrganisationDeBase);
  Join& type = Staff(server, GameColumn::Personnel_Int_Type);
  Join& moral = Staff(server, GameColumn::Personnel_Int_Moral);
  // Occupation is zeroed for everyone, so a lad's occupation ends up being just the count of
  // horses found below.
  for (int32_t key : staff) occupation.SetFloat(key, ROW_KEY, 0.0f);

  // Each working horse trained at home takes one unit of its lad's time; a
  // horse without a lad needs an external one.
  server.ResetHorseFilter();
  server.horseFilter.stable = stable::PlayerStable(server);
  server.FilterHorses();
  const std::vector<int32_t> horses = stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
  // The activity is read at the planning row index given by OffsetPlanning, while trainer type and
  // lad come from row 0 of the filtered planning.
  const int32_t week = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  int32_t ladless = 0;
  for (int32_t horse : horses) {
    server.FilterPlanning(horse);
    const int32_t trainer = server.Col(GameColumn::Planning_TypeEntraineur).GetInt(0, ROW_INDEX);
    const int32_t activity = server.Col(GameColumn::Planning_Activite).GetInt(week, ROW_INDEX);
    // Only trainer types 2 and 3 create work; other types and idle activities add nothing.
    if ((trainer != 2 && trainer != 3) || LadIdle(activity)) continue;
    const int32_t lad = server.Col(GameColumn::Planning_fkIDLad).GetInt(0, ROW_INDEX);
    if (lad != 0)
      occupation.SetFloat(lad, ROW_KEY, occupation.GetFloat(lad, ROW_KEY) + 1.0f);
    else
      ++ladless;
  }

  // Administration: one unit per staff member who is not a secretary.
  float administration = 0.0f;
  // Example: three lads and one maintenance worker give 4 units of administration.
  for (int32_t key : staff) administration += type.GetInt(key, ROW_KEY) != kStaffSecretary ? 1.0f : 0.0f;
  float maintenance =
      static_cast<float>(server.Col(GameColumn::Joueurs_Budget_EntretienBat).GetInt(stable::kHumanPlayer, ROW_KEY));
  const float upkeepFactor = BuildingUpkeepBonus(server) + 1.0f;

  for (int32_t key : staff) {
    const float capacityBase = baseOrganisation.GetFloat(key, ROW_KEY);
    // Morale 50 gives a factor of 1.0, 80 gives 1.3, and 20 gives 0.7.
    const float moraleFactor = 1.0f + (moral.GetFloat(key, ROW_KEY) - 50.0f) * 0.01f;
    switch (type.GetInt(key, ROW_KEY)) {
      // Secretaries take administration in staff-list order. Example: capacity 5 at morale 70
      // gives 6.0; with 4 units left it takes all 4, and a later secretary takes 0.
      case kStaffSecretary: {
        const float c = capacityBase * moraleFactor;
        organisation.SetFloat(key, ROW_KEY, static_cast<float>(sim::TruncateToInt(c)));
        const float taken = std::min(c, administration);
        administration -= taken;
        occupation.SetFloat(key, ROW_KEY, static_cast<float>(sim::TruncateToInt(taken)));
        break;
      }
      case kStaffMaintenance: {
        // Example: capacity 300 at morale 60 rounds to 330, which is then multiplied by 1 plus
        // BuildingUpkeepBonus.
        const float c = static_cast<float>(sim::RoundToInt(capacityBase * moraleFactor)) * upkeepFactor;
        organisation.SetFloat(key, ROW_KEY, c);
        const float taken = std::min(c, maintenance);
        maintenance -= taken;
        occupation.SetFloat(key, ROW_KEY, taken);
        break;
      }
      // These types store their base capacity as both organisation and occupation, so their free
      // capacity is 0.
      case kStaffHeadTrainer:
      case kStaffMoraleManager:
      case kStaffCareManager:
        organisation.SetFloat(key, ROW_KEY, capacityBase);
        occupation.SetFloat(key, ROW_KEY, capacityBase);
        break;
      default:  // lads keep their capacity
        break;
    }
  }

  // The administration and maintenance left over after all staff, rounded, go to row 0 of Joueurs
  // together with the count of horses without a lad.
  server.Col(GameColumn::Joueurs_Solde_OccupationSecretaire).SetInt(0, ROW_INDEX, sim::RoundToInt(administration));
  server.Col(GameColumn::Joueurs_Solde_OccupationEntretien).SetInt(0, ROW_INDEX, sim::RoundToInt(maintenance));
  server.Col(GameColumn::Joueurs_Solde_OccupationLads).SetInt(0, ROW_INDEX, ladless);
  // For lads, organisation is left untouched and occupation is their horse count, so free capacity
  // falls below 0 when a lad has more horses than capacity.
  Join& free = Staff(server, GameColumn::Personnel_Int_OccupationDispo);
  for (int32_t key : staff)
    free.SetFloat(key, ROW_KEY, organisation.GetFloat(key, ROW_KEY) - occupation.GetFloat(key, ROW_KEY));
}

}  // namespace

void Ecurie_UpdateOccupationEtMoralPersonnel(ZDServer& server, int32_t mode, int32_t staffKey) {
  server.FilterStaff(stable::kHumanPlayer);
  const std::vector<int32_t> staff = stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID);
  Join& base = Staff(server, GameColumn::Personnel_Int_MoralDeBase);
  Join& bonus = Staff(server, GameColumn::Personnel_Int_Moral_Bonus);
  Join& moral = Staff(server, GameColumn::Personnel_Int_Moral);
  Join& stability = Staff(server, GameColumn::Personnel_Int_Stabilite);
  Join& type = Staff(server, GameColumn::Personnel_Int_Type);

  if (mode == kStaffModeWeekly) {
    WeeklyMorale(server, staff);
  } else if (mode == kStaffModeHiring) {
    for (int32_t key : staff)
      base.SetFloat(key, ROW_KEY, ClampMorale(base.GetFloat(key, ROW_KEY) + sim::Uniform(0.0f, 5.0f)));
  } else if (mode == kStaffModeDismissal) {
    // The dismissed member's morale is read by key before the loop. Each member's fall is
    // stability × that morale × 0.002, e.g. 60 × 40 × 0.002 = 4.8.
    const float leaving = moral.GetFloat(staffKey, ROW_KEY);
    for (int32_t key : staff) {
      const float fall = stability.GetFloat(key, ROW_KEY) * leaving * 0.002f;
      base.SetFloat(key, ROW_KEY, ClampMorale(base.GetFloat(key, ROW_KEY) - fall));
    }
  }

  // This week's morale and a lad's skills from it.
  Join& innate = Staff(server, GameColumn::Personnel_Int_TrainingInit_flist);
  for (int32_t key : staff) {
    // Total is used unclamped for both skills and information. A lad's skill is innate + (total −
    // 50) / 2, e.g. innate 60 and total 70 give 70.
    const float total = base.GetFloat(key, ROW_KEY) + bonus.GetFloat(key, ROW_KEY);
    moral.SetFloat(key, ROW_KEY, ClampMorale(total));
    if (type.GetInt(key, ROW_KEY) == kStaffLad) {
      for (int32_t k = 0; k < kLadSkills; ++k) {
        const float skill = ClampMorale(innate.GetListFloat(key, ROW_KEY, k) + (total - 50.0f) * 0.5f);
        SetNumber(Staff(server, kLadSkillColumns[k]), key, ROW_KEY, skill);
      }
    }
    if (mode == kStaffModeWeekly) {
      if (total > 90.0f)
        PostStaffInformation(server, kHighMoraleText, key);
      else if (total < 20.0f)
        PostStaffInformation(server, kLowMoraleText, key);
    }
  }

  // A morale manager lifts the two lowest morales.
  int32_t manager = 0;
  // With several morale managers, the last one in the list is used.
  for (int32_t key : staff)
    if (type.GetInt(key, ROW_KEY) == kStaffMoraleManager) manager = key;
  if (manager != 0) {
    // The lift is 3 × the manager's base capacity, e.g. capacity 2 adds 6. The two lowest morales
    // can include the manager's own.
    const float lift = 3.0f * Staff(server, GameColumn::Personnel_Int_OrganisationDeBase).GetFloat(manager, ROW_KEY);
    const std::vector<int32_t> lowest = ByMorale(server, staff);
    for (size_t i = 0; i < lowest.size() && i < 2; ++i)
      moral.SetFloat(lowest[i], ROW_KEY, ClampMorale(moral.GetFloat(lowest[i], ROW_KEY) + lift));
    if (mode == kStaffModeWeekly) {
      // Re-ranks after the lift and walks up from the lowest, posting text 141 for each member
      // below 25 and stopping at the first one at or above 25.
      for (int32_t key : ByMorale(server, staff)) {
        if (moral.GetFloat(key, ROW_KEY) >= 25.0f) break;
        PostStaffInformation(server, kVeryLowMoraleText, key);
      }
    }
  }

  // Runs after morale is final, because the secretaries' and maintenance staff's capacity depends
  // on this week's morale.
  UpdateOccupation(server, staff);
}

int32_t CreateStaffMember(ZDServer& server, int32_t type) {
  // The new row is added on the working subset after FilterStaff(0), and its key is read back by
  // row index.
  server.FilterStaff(0);
  TableSubset* view = server.WorkingSubsetTable(WorkingSubset::SubsetPersoInt);
  if (view == nullptr) return 0;
  const int32_t row = view->AddRow(0);
  if (row < 0) return 0;
  const int32_t key = Staff(server, GameColumn::Personnel_Int_Personnel_Int_ID).GetInt(row, ROW_INDEX);
  // Every failure returns 0, a key the checks above never accept.
  if (key <= 0) return 0;
  GameRow member(server, key);
  member.Set(GameColumn::Personnel_Int_Type, type);
  char name[kHumanNameSize];
  GenerateHumanName(server, name, sizeof name);
  member.SetText(GameColumn::Personnel_Int_Nom, name);
  member.Set(GameColumn::Personnel_Int_Stabilite, 10.0f + sim::Uniform(0.0f, 80.0f));
  const float morale = 40.0f + sim::Uniform(0.0f, 20.0f);
  member.Set(GameColumn::Personnel_Int_MoralDeBase, morale);
  member.Set(GameColumn::Personnel_Int_Moral, morale);
  // Base, current and previous morale start equal, so the first update sees no prior change.
  member.Set(GameColumn::Personnel_Int_Moral_Precedent, morale);
  member.Set(GameColumn::Personnel_Int_eManagementType, sim::RandomInt(1, 4));

  int32_t capacity = 0;
  double salary = 0.0;
  switch (type) {
    case kStaffLad: {
      capacity = sim::RandomInt(2, 6);
      Join& innate = Staff(server, GameColumn::Personnel_Int_TrainingInit_flist);
      // The list is sized before its elements are written.
      innate.SetListSize(key, ROW_KEY, kLadSkills);
      float sum = 0.0f;
      for (int32_t k = 0; k < kLadSkills; ++k) {
        const float element = sim::Uniform(0.0f, 100.0f);
        innate.SetListFloat(key, ROW_KEY, k, element);
        sum += element;
        member.Set(kLadSkillColumns[k], ClampMorale(element + (morale - 50.0f) * 0.5f));
      }
      const float r = 0.95f + sim::Uniform(0.0f, 0.1f);
      // Example: average skill 50, capacity 4 and r = 1 give (1 + 5) × 4 × 20 + 5 = 485.
      salary = r * ((1.0f + 0.1f * (sum / kLadSkills)) * capacity * 20.0f + 5.0f);
      break;
    }
    case kStaffSecretary: {
      capacity = sim::RandomInt(4, 6);
      const float r = 0.95f + sim::Uniform(0.0f, 0.1f);
      // Example: capacity 5 and r = 1 give 3 × 100 + 50 = 350.
      salary = r * ((capacity - 2) * 100.0f + 50.0f);
      break;
    }
    case kStaffMaintenance: {
      capacity = sim::RandomInt(250, 450);
      const float r = 0.95f + sim::Uniform(0.0f, 0.1f);
      // Example: capacity 300 and r = 1 give 210 × 1.11 + 50 = 283.1.
      salary = r * ((capacity - 90) * 1.11f + 50.0f);
      break;
    }
    default: {
      // The adverts hire only the three types above. Others get a small
      // capacity: the care manager's weekly farrier round divides by 4 minus
      // it, so it must stay below 4.
      capacity = sim::RandomInt(1, 3);
      const float r = 0.95f + sim::Uniform(0.0f, 0.1f);
      // Example: capacity 2 and r = 1 give 700.
      salary = r * (300.0f + 200.0f * capacity);
      break;
    }
  }
  // The salary is truncated toward zero, e.g. 485.9 becomes 485.
  member.Set(GameColumn::Personnel_Int_Salaire, sim::TruncateToInt(salary));
  // Capacity is stored both as base organisation and as this week's organisation.
  member.Set(GameColumn::Personnel_Int_OrganisationDeBase, capacity);
  member.Set(GameColumn::Personnel_Int_Organisation, capacity);
  return key;
}
