// The weekly step of every horse: age, pregnancy and birth, decline of old
// horses, boarding, the computer horses' training and retirement, and the
// form, injury load and market value kept in range.
#include "game/HorseCondition.h"

#include <algorithm>
#include <vector>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/ActivityCodes.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseEquipment.h"
#include "game/HorseLevel.h"
#include "game/HorseManagedWeek.h"
#include "game/HorseTraining.h"
#include "game/HorseValue.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kPlanningWeeks = 70;
constexpr int32_t kLastWeek = 51;

// An unborn foal: its dam enters the second period of pregnancy in its 13th
// week and it is born in its 48th.
constexpr int32_t kUnborn = -1;
constexpr int32_t kSecondPeriodWeek = 13;
constexpr int32_t kBirthWeek = 48;

// "Chevaux.bFantome".
constexpr int32_t kRetiring = 1;
constexpr int32_t kBoardingOver = 3;

// Information texts.
constexpr int32_t kFoalBornText = 134;
constexpr int32_t kBoardingOverText = 184;

// Activities the computer horses apply.
using activities::kEducation;
using activities::kRacingWeek;
using activities::kSpeedCanter;
using activities::kTechniqueWork;

struct Training {
  GameColumn characteristic;
  float gain;
};
// The speed canter to the technique work: the characteristic each works and
// its gain.
constexpr Training kTrainings[kTechniqueWork - kSpeedCanter + 1] = {
    {GameColumn::Chevaux_PuissanceCarac, 0.7f}, {GameColumn::Chevaux_Endurance, 0.7f},
    {GameColumn::Chevaux_Acceleration, 0.9f},   {GameColumn::Chevaux_Adaptabilite, 4.0f},
    {GameColumn::Chevaux_Technique, 5.0f},
};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The week of a foal not yet born, and its birth.
void UnbornWeek(ZDServer& server, const GameRow& foal, int32_t weekOfAge) {
  const GameRow dam(server, foal.Int(GameColumn::Chevaux_fkIDMere));
  int32_t age = kUnborn;
  if (weekOfAge == kSecondPeriodWeek) dam.Set(GameColumn::Chevaux_bGrosse2ePeriode, 1);
  // A foal whose weeks already passed the birth week (only in altered data)
  // is born too rather than carried for ever.
  if (weekOfAge >= kBirthWeek) {
    age = 0;
    weekOfAge = 0;
    foal.Set(GameColumn::Chevaux_fkIDEcurie, server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(0, ROW_INDEX));
    dam.Set(GameColumn::Chevaux_bGrosse2ePeriode, 0);
    dam.Set(GameColumn::Chevaux_bGrosse, 0);
    dam.Set(GameColumn::Chevaux_Forme, dam.Float(GameColumn::Chevaux_Forme) * 0.5f);
    const float endurance =
        dam.Float(GameColumn::Chevaux_EnduranceActuelle) - dam.Float(GameColumn::Chevaux_Endurance) / 3.0f;
    dam.Set(GameColumn::Chevaux_EnduranceActuelle, std::max(endurance, 1.0f));
    const int32_t row = AddInformation(server, kInfoHorses, kFoalBornText);
    if (row >= 0) {
      server.Col(GameColumn::Informations_fkIDCheval).SetInt(row, ROW_INDEX, dam.Key());
      server.Col(GameColumn::Informations_fkIDCheval2).SetInt(row, ROW_INDEX, foal.Key());
    }
  }
  foal.Set(GameColumn::Chevaux_Age, age);
  foal.Set(GameColumn::Chevaux_Age_Semaine, weekOfAge);
  foal.Set(GameColumn::Chevaux_AgeTotal_Semaine, weekOfAge);
}

// A boarded horse of a player: one week of its stay less; when the stay is
// over the horse goes.
void BoardingWeek(ZDServer& server, const GameRow& h) {
  int32_t weeks = h.Int(GameColumn::Chevaux_bEnPension) - 1;
  if (weeks == 0) {
    weeks = -1;
    h.Set(GameColumn::Chevaux_bFantome, kBoardingOver);
    const int32_t row = AddInformation(server, kInfoStable, kBoardingOverText);
    if (row >= 0)
      server.Col(GameColumn::Informations_DataString1).SetString(row, ROW_INDEX, h.Text(GameColumn::Chevaux_Nom));
  }
  h.Set(GameColumn::Chevaux_bEnPension, weeks);
}

// A horse of no player: from two years it trains every third week at an
// activity of the random programme, without cap or balance; old horses retire
// at the year end; its endurance is always fully restored.
void ComputerHorseWeek(ZDServer& server, const GameRow& h, int32_t age, const HorseWeekContext& ctx) {
  if (age >= 2) {
    const int32_t activity = ChooseTraining(server, h.Key(), kProgrammeRandom);
    if (ctx.week % 3 == 0) {
      if (activity == kEducation) {
        AdvanceKnowledge(server, h.Key());
        UpdateEquipment(server, h.Key());
      }
      if (activity == kRacingWeek || activity == kSpeedCanter) {
        const float wear = static_cast<float>(std::max(7 - age, 0)) * 0.1f;
        h.Set(GameColumn::Chevaux_Resistance, h.Float(GameColumn::Chevaux_Resistance) - wear);
      }
      if (activity >= kSpeedCanter && activity <= kTechniqueWork) {
        const Training& t = kTrainings[activity - kSpeedCanter];
        const float discipline = h.Float(GameColumn::Chevaux_Discipline);
        const float gain = (1.5f / static_cast<float>(age) + 0.25f) * t.gain * discipline * 0.01f;
        h.Set(t.characteristic, h.Float(t.characteristic) + gain);
      }
    }
    const int32_t retirementAge = h.Int(GameColumn::Chevaux_fkIDRace) == kBreedTrot ? 11 : 10;
    if (ctx.week == kLastWeek && age >= retirementAge) h.Set(GameColumn::Chevaux_bFantome, kRetiring);
  }
  h.Set(GameColumn::Chevaux_EnduranceActuelle, h.Float(GameColumn::Chevaux_Endurance));
}

}  // namespace

HorseWeekContext ReadHorseWeekContext(ZDServer& server) {
  HorseWeekContext ctx;
  ctx.week = server.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  const int32_t offset = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  ctx.offset = ((offset % kPlanningWeeks) + kPlanningWeeks) % kPlanningWeeks;
  ctx.place = server.Col(GameColumn::Joueurs_fkIDLieu).GetInt(0, ROW_INDEX);
  server.FilterStaff(stable::kHumanPlayer);
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID))
    if (server.Col(GameColumn::Personnel_Int_Type).GetInt(key, ROW_KEY) == kStaffCareManager) ctx.careManager = key;
  return ctx;
}

void AdvanceKnowledge(ZDServer& server, int32_t horse) {
  const GameRow h(server, horse);
  const int32_t level = h.Int(GameColumn::Chevaux_Connaissance);
  Join& duration = server.Col(GameColumn::Connaissance_Duree);
  if (level < 0 || level >= duration.GetNumRows()) return;  // the last level: nothing more to learn
  int32_t weeks = h.Int(GameColumn::Chevaux_Connaissance_Cumul) + 1;
  if (weeks >= duration.GetInt(level, ROW_INDEX)) {
    h.Set(GameColumn::Chevaux_Connaissance, level + 1);
    weeks = 0;
  }
  h.Set(GameColumn::Chevaux_Connaissance_Cumul, weeks);
}

void UpdateHorseCondition(ZDServer& server, int32_t horse, const HorseWeekContext& ctx) {
  if (!IsHorseKey(server, horse)) return;
  const GameRow h(server, horse);
  const int32_t age = h.Int(GameColumn::Chevaux_Age);
  const int32_t weekOfAge = h.Int(GameColumn::Chevaux_Age_Semaine) + 1;
  const int32_t totalWeeks = h.Int(GameColumn::Chevaux_AgeTotal_Semaine);
  h.Set(GameColumn::Chevaux_DernCrs_Sem, static_cast<int64_t>(h.Int(GameColumn::Chevaux_DernCrs_Sem)) + 1);

  if (age == kUnborn) {
    UnbornWeek(server, h, weekOfAge);
    return;
  }

  const bool birthday = weekOfAge > kLastWeek;
  if (age > 4) {
    // Past four years the physical characteristics slowly decline.
    for (GameColumn c : {GameColumn::Chevaux_Endurance, GameColumn::Chevaux_PuissanceCarac,
                         GameColumn::Chevaux_Acceleration, GameColumn::Chevaux_Resistance}) {
      const float loss = static_cast<float>(age - 4) * sim::Uniform(0.0f, 0.5f) / 52.0f;
      h.Set(c, std::max(h.Float(c) - loss, 1.0f));
    }
  }
  UpdateHorseLevel(server, horse, 0);

  const int32_t stableKey = h.Int(GameColumn::Chevaux_fkIDEcurie);
  const bool playerHorse =
      stableKey != 0 && server.Col(GameColumn::Ecurie_fkIDPlayer).GetInt(stableKey, ROW_KEY) != 0;
  if (!playerHorse)
    ComputerHorseWeek(server, h, age, ctx);
  else if (h.Int(GameColumn::Chevaux_bEnPension) != 0)
    BoardingWeek(server, h);
  else if (age >= 2)
    RunManagedWeek(server, horse, ctx, age, birthday);

  h.Set(GameColumn::Chevaux_Forme, Clamp(h.Float(GameColumn::Chevaux_Forme), 1.0f, 99.0f));
  h.Set(GameColumn::Chevaux_Blessure, Clamp(h.Float(GameColumn::Chevaux_Blessure), 1.0f, 99.0f));
  const int32_t value = HorseValue(server, horse);
  h.Set(GameColumn::Chevaux_ValeurPrix, value);
  if (h.Int(GameColumn::Chevaux_RecordValeurPrix) < value) h.Set(GameColumn::Chevaux_RecordValeurPrix, value);
  h.Set(GameColumn::Chevaux_Age_Semaine, birthday ? 0 : weekOfAge);
  h.Set(GameColumn::Chevaux_AgeTotal_Semaine, static_cast<int64_t>(totalWeeks) + 1);
  // Every horse changes age at the year end, whatever its birthday.
  if (ctx.week == kLastWeek) h.Set(GameColumn::Chevaux_Age, static_cast<int64_t>(age) + 1);
}

void UpdateHorsesCondition(ZDServer& server, const HorseWeekContext& ctx) {
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;  // boarded or not
  server.horseFilter.ownedOnly = 0;
  server.FilterHorses();
  // The steps refilter the horses (occupations, values): the list is taken
  // first.
  const std::vector<int32_t> horses = stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
  for (int32_t horse : horses) UpdateHorseCondition(server, horse, ctx);
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ownedOnly = 0;
  server.FilterHorses();
}
