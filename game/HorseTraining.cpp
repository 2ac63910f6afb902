// The weekly training choice of the player's delegated horses and the
// activity choice the computer horses share.
#include "game/HorseTraining.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/ActivityCodes.h"
#include "game/GameRow.h"
#include "game/HorseAgenda.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kPlanningWeeks = 70;

using namespace activities;

// "Planning.TypeEntraineur": who chooses the training.
constexpr int32_t kTrainingCentre = 1;
constexpr int32_t kHeadTrainerChoice = 2;

// From knowledge 9 a horse has nothing left to learn.
constexpr int32_t kFullKnowledge = 9;

// The head trainer's ways of picking a lad ("OrganisationDeBase").
constexpr float kPickBySkill = 3.0f;
constexpr float kPickBySalary = 2.0f;

struct Score {
  float value;
  int32_t activity;
};

// The activity of the highest (or lowest) score; an equal later score does
// not replace an earlier one.
int32_t Extreme(const Score* scores, int32_t count, bool highest) {
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i) {
    if (highest ? scores[i].value > scores[best].value : scores[i].value < scores[best].value) best = i;
  }
  return scores[best].activity;
}

// One entry of the head trainer's weights: the weight column, the activity
// and the lad's skill it needs.
struct WeightedActivity {
  GameColumn weight;
  int32_t activity;
  GameColumn skill;
};
constexpr WeightedActivity kHeadTrainerEntries[6] = {
    {GameColumn::Planning_TrainEntraineur_Endurance, kEnduranceCanter,
     GameColumn::Personnel_Int_Training_CanterEndurance},
    {GameColumn::Planning_TrainEntraineur_Vitesse, kSpeedCanter, GameColumn::Personnel_Int_Training_CanterVitesse},
    {GameColumn::Planning_TrainEntraineur_Acceleration, kAccelerationCanter,
     GameColumn::Personnel_Int_Training_CanterAccel},
    {GameColumn::Planning_TrainEntraineur_Connaissance, kEducation, GameColumn::Personnel_Int_Training_Repos},
    {GameColumn::Planning_TrainEntraineur_Technique, kTechniqueWork, GameColumn::Personnel_Int_Training_Technique},
    {GameColumn::Planning_TrainEntraineur_Comportement, kBehaviourWork,
     GameColumn::Personnel_Int_Training_Comportement},
};

// How the staff is ordered when a lad is sought.
enum class LadOrder { BySkill, BySalary, ByName };

struct WeekContext {
  int32_t week;
  int32_t offset;
  LadOrder headTrainerOrder;
};

// The staff of the human player in the order asked (equal values keep their
// row order, so the choice is the same on every run).
std::vector<int32_t> OrderedStaff(ZDServer& server, LadOrder order, GameColumn skill) {
  server.FilterStaff(stable::kHumanPlayer);
  std::vector<int32_t> staff = stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID);
  if (order == LadOrder::ByName) {
    Join& names = server.Col(GameColumn::Personnel_Int_Nom);
    std::vector<std::pair<std::string, int32_t>> named;
    named.reserve(staff.size());
    for (int32_t key : staff) named.emplace_back(names.GetString(key, ROW_KEY), key);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (size_t i = 0; i < named.size(); ++i) staff[i] = named[i].second;
    return staff;
  }
  std::vector<stable::Ranked> ranked =
      stable::RankBy(server, staff, order == LadOrder::BySkill ? skill : GameColumn::Personnel_Int_Salaire);
  stable::SortRanked(ranked, true);
  for (size_t i = 0; i < ranked.size(); ++i) staff[i] = ranked[i].key;
  return staff;
}

// Gives the horse (planning row 0 of key settingsKey) the first free lad in
// that order, then recomputes the staff's occupations so that the next horse
// sees the lad's time taken.
void AssignLad(ZDServer& server, int32_t settingsKey, LadOrder order, GameColumn skill) {
  Join& type = server.Col(GameColumn::Personnel_Int_Type);
  Join& free = server.Col(GameColumn::Personnel_Int_OccupationDispo);
  for (int32_t key : OrderedStaff(server, order, skill)) {
    if (type.GetInt(key, ROW_KEY) == kStaffLad && free.GetFloat(key, ROW_KEY) >= 1.0f) {
      server.Col(GameColumn::Planning_fkIDLad).SetInt(settingsKey, ROW_KEY, key);
      break;
    }
  }
  Ecurie_UpdateOccupationEtMoralPersonnel(server, kStaffModeOccupation, 0);
}

// True when a race entry of the horse is close enough to taper before it.
bool TapersBeforeRace(ZDServer& server, int32_t horse, int32_t week) {
  Join& taper = server.Col(GameColumn::Agenda_Train_SemainesRepos);
  for (int32_t row : HorseRaceEntryRows(server, horse)) {
    const int64_t raceWeek = RaceEntryWeek(server, row, week);
    if (raceWeek <= static_cast<int64_t>(week) + taper.GetInt(row, ROW_INDEX)) return true;
  }
  return false;
}

void ChooseForHorse(ZDServer& server, int32_t horse, const WeekContext& ctx) {
  server.FilterPlanning(horse);
  // The planning filter moves to other horses while lads are assigned, so
  // the horse's two planning rows are kept by key.
  const int32_t settingsKey = server.Col(GameColumn::Planning_Planning_ID).GetInt(0, ROW_INDEX);
  const int32_t weekKey = server.Col(GameColumn::Planning_Planning_ID).GetInt(ctx.offset, ROW_INDEX);
  if (settingsKey <= 0 || weekKey <= 0) return;  // no planning to fill
  const GameRow settings(server, settingsKey);
  const GameRow thisWeek(server, weekKey);
  const GameRow h(server, horse);

  const int32_t activity = thisWeek.Int(GameColumn::Planning_Activite);
  const int32_t trainer = settings.Int(GameColumn::Planning_TypeEntraineur);
  const bool delegated = trainer == kTrainingCentre || trainer == kHeadTrainerChoice;
  if (delegated) settings.Set(GameColumn::Planning_fkIDLad, 0);
  if (!delegated || activity == kRacingWeek || activity == kIll || activity == kInjured || activity == kPregnant)
    return;

  if (TapersBeforeRace(server, horse, ctx.week)) {
    thisWeek.Set(GameColumn::Planning_Activite, kReturnToForm);
    return;
  }

  // Rest while injured, until the injury load is nearly gone.
  const float injury = h.Float(GameColumn::Chevaux_Blessure);
  const bool recovering = settings.Int(GameColumn::Planning_bRecoverBlessure) != 0;
  if (recovering && injury < 2.0f) {
    settings.Set(GameColumn::Planning_bRecoverBlessure, 0);
  } else if (recovering || 0.9f * h.Float(GameColumn::Chevaux_Resistance) < injury) {
    thisWeek.Set(GameColumn::Planning_Activite, kRest);
    settings.Set(GameColumn::Planning_bRecoverBlessure, 1);
    if (trainer == kHeadTrainerChoice)
      AssignLad(server, settingsKey, LadOrder::BySkill, GameColumn::Personnel_Int_Training_Repos);
    return;
  }

  // Return-to-form weeks while worn, until the form is back above 90.
  const float form = h.Float(GameColumn::Chevaux_Forme);
  const bool reforming = settings.Int(GameColumn::Planning_bRecoverForme) != 0;
  if (reforming && form > 90.0f) {
    settings.Set(GameColumn::Planning_bRecoverForme, 0);
  } else if (reforming || form < 75.0f) {
    thisWeek.Set(GameColumn::Planning_Activite, kReturnToForm);
    settings.Set(GameColumn::Planning_bRecoverForme, 1);
    if (trainer == kHeadTrainerChoice)
      AssignLad(server, settingsKey, LadOrder::BySkill, GameColumn::Personnel_Int_Training_RemiseEnForme);
    return;
  }

  if (trainer == kTrainingCentre) {
    const int32_t chosen = ChooseTraining(server, horse, settings.Int(GameColumn::Planning_TrainCentre_Type));
    // An unknown programme chooses nothing: the week keeps its activity.
    if (chosen != 0) thisWeek.Set(GameColumn::Planning_Activite, chosen);
    return;
  }

  // The head trainer draws an activity in proportion to the player's weights.
  int64_t sum = 0;
  for (const WeightedActivity& entry : kHeadTrainerEntries) sum += settings.Int(entry.weight);
  const int64_t k = sim::Draw() % (std::llabs(sum - 1) + 1);
  int64_t running = 0;
  const WeightedActivity* picked = nullptr;
  for (const WeightedActivity& entry : kHeadTrainerEntries) {
    running += settings.Int(entry.weight);
    if (running > k) {
      picked = &entry;
      break;
    }
  }
  if (picked != nullptr) thisWeek.Set(GameColumn::Planning_Activite, picked->activity);
  const GameColumn skill = picked != nullptr ? picked->skill : kHeadTrainerEntries[0].skill;
  AssignLad(server, settingsKey, ctx.headTrainerOrder, skill);
}

}  // namespace

int32_t ChooseTraining(ZDServer& server, int32_t horse, int32_t programme) {
  const GameRow h(server, horse);
  const int32_t knowledge = h.Int(GameColumn::Chevaux_Connaissance);
  if (programme == kProgrammeRandom) {
    static constexpr int32_t kActivities[6] = {kEducation,    kBehaviourWork,   kTechniqueWork,
                                               kSpeedCanter, kEnduranceCanter, kAccelerationCanter};
    int32_t r = sim::RandomInt(0, 5);
    if (r == 0 && knowledge >= kFullKnowledge) r = sim::RandomInt(1, 5);
    return kActivities[r];
  }
  if (programme != kProgrammeStrengths && programme != kProgrammeWeaknesses) return 0;

  const float age = static_cast<float>(h.Int(GameColumn::Chevaux_Age));
  Score mental[3];
  int32_t mentalCount = 0;
  if (knowledge < kFullKnowledge)
    mental[mentalCount++] = {(static_cast<float>(knowledge) - age) * 100.0f / 9.0f, kEducation};
  mental[mentalCount++] = {h.Float(GameColumn::Chevaux_Comportement) - 4.0f * age, kBehaviourWork};
  mental[mentalCount++] = {h.Float(GameColumn::Chevaux_Technique) - 5.0f * age, kTechniqueWork};
  const Score physical[3] = {{h.Float(GameColumn::Chevaux_PuissanceCarac), kSpeedCanter},
                             {h.Float(GameColumn::Chevaux_Endurance), kEnduranceCanter},
                             {h.Float(GameColumn::Chevaux_Acceleration), kAccelerationCanter}};
  const bool highest = programme == kProgrammeStrengths;
  if (sim::Fraction() < 0.5f) return Extreme(mental, mentalCount, highest);
  return Extreme(physical, 3, highest);
}

void UpdateHorseTraining(ZDServer& server) {
  WeekContext ctx{};
  const int32_t offset = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  ctx.offset = ((offset % kPlanningWeeks) + kPlanningWeeks) % kPlanningWeeks;
  ctx.week = server.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);

  Ecurie_UpdateOccupationEtMoralPersonnel(server, kStaffModeOccupation, 0);
  server.FilterStaff(stable::kHumanPlayer);
  int32_t headTrainer = 0;
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID))
    if (server.Col(GameColumn::Personnel_Int_Type).GetInt(key, ROW_KEY) == kStaffHeadTrainer) headTrainer = key;
  const float organisation = server.Col(GameColumn::Personnel_Int_OrganisationDeBase).GetFloat(headTrainer, ROW_KEY);
  ctx.headTrainerOrder = organisation == kPickBySkill    ? LadOrder::BySkill
                         : organisation == kPickBySalary ? LadOrder::BySalary
                                                         : LadOrder::ByName;

  // The lads' occupations refilter the horses: the player's horses are
  // listed first, best earners of the year first (they get the best lads).
  server.ResetHorseFilter();
  server.horseFilter.stable = stable::PlayerStable(server);
  server.FilterHorses();
  const std::vector<int32_t> keys = stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
  std::vector<stable::Ranked> horses = stable::RankBy(server, keys, GameColumn::Chevaux_GainsAnnee);
  stable::SortRanked(horses, true);
  for (const stable::Ranked& horse : horses) ChooseForHorse(server, horse.key, ctx);
}
