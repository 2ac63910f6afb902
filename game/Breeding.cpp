// Foals from a mare and a sire, the computer stable for a new horse, and
// pedigrees of generated horses.
#include "game/Breeding.h"

#include <algorithm>

#include "core/Log.h"
#include "database/TableBase.h"
#include "game/ActivityCodes.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/StableData.h"

namespace {

// The mare's filtered planning is addressed as a ring of 70 weekly rows, so a week k after the
// planning offset lands on row (offset + k) mod 70.
constexpr int32_t kPlanningWeeks = 70;
constexpr int32_t kRaceEntry = 2;  // "Agenda.eEvenementType" of a race entry

// Deletes the mare's race entries whose race falls in weeks first to last
// (a race week before the current week counts in the next year).
void DeleteRaceEntries(ZDServer& server, int32_t mare, int32_t week, int64_t first, int64_t last) {
  Join& horses = server.Col(GameColumn::Agenda_fkIDCheval);
  TableBase* agenda = horses.GetFirstTable();
  if (agenda == nullptr) return;
  // The row count is taken once; rows deleted inside the loop are not re-counted.
  const int32_t rows = agenda->GetNumRows();
  for (int32_t i = 0; i < rows; ++i) {
    // Row i is mapped to its source row to test for deletion, so rows already deleted are passed
    // over.
    if (agenda->IsRowDeleted(agenda->RowToSourceRow(i))) continue;
    if (server.Col(GameColumn::Agenda_eEvenementType).GetInt(i, ROW_INDEX) != kRaceEntry) continue;
    if (horses.GetInt(i, ROW_INDEX) != mare) continue;
    const int32_t race = server.Col(GameColumn::Agenda_fkIDPlanningAnnee).GetInt(i, ROW_INDEX);
    int64_t raceWeek = server.Col(GameColumn::Planning_Annee_Semaine).GetInt(race, ROW_KEY);
    // Example: in week 50 a race listed for week 11 counts as week 63, which is week + 13, so that
    // entry is deleted.
    if (raceWeek < week) raceWeek += 52;
    if (raceWeek >= first && raceWeek <= last) agenda->DeleteRow(i, ROW_INDEX);
  }
}

}  // namespace

int32_t Ecurie_CreePoulain(ZDServer& server, int32_t mare, int32_t sire) {
  // The keys come from the scripts: a mare of key 0 would select every
  // horse's planning.
  if (!IsHorseKey(server, mare) || !IsHorseKey(server, sire)) {
    Log("Ecurie_CreePoulain: no horse of key %d or %d\n", mare, sire);
    return 0;
  }
  const int32_t offset = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  const int32_t week = server.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  const GameRow m(server, mare);
  const GameRow s(server, sire);

  // Heredity weights: the mare counts for 0.7 and the sire for 0.3, each
  // scaled by its transmission. Without any transmission the plain 0.7 and 0.3.
  const double tm = m.Float(GameColumn::Chevaux_Transmission);
  const double ts = s.Float(GameColumn::Chevaux_Transmission);
  double mareWeight = 0.7;
  double sireWeight = 0.3;
  // Worked numbers: tm = 2 and ts = 1 give a = 0.467 and b = 0.1, so the weights are 0.82 and
  // 0.18. Equal transmissions give back 0.7 and 0.3.
  if (tm + ts != 0.0) {
    const double a = 0.7 * tm / (tm + ts);
    const double b = 0.3 * ts / (tm + ts);
    // Transmissions of opposite sign can make a + b zero, for example tm = 3 and ts = -7. The
    // plain weights then stay, which avoids a division by zero.
    if (a + b != 0.0) {
      mareWeight = a / (a + b);
      sireWeight = b / (a + b);
    }
  }

  const int32_t mareLevel = m.Int(GameColumn::Chevaux_fkIDNiveauCourse);
  const int32_t sireLevel = s.Int(GameColumn::Chevaux_fkIDNiveauCourse);
  // The foal takes the mare's breed and the lower of its parents' race levels.
  const int32_t foal =
      CreateRandomHorse(server, 0, m.Int(GameColumn::Chevaux_fkIDRace), mareLevel < sireLevel ? mareLevel : sireLevel, 0);
  // The mare is changed only after this check, so a failed creation leaves her open and keeps her
  // plans.
  if (foal <= 0) {
    // No foal: the mare stays as she was, open and with her plans.
    Log("Ecurie_CreePoulain: no foal could be made for mare %d\n", mare);
    return 0;
  }
  const GameRow f(server, foal);

  const GameColumn pairs[3][2] = {
      {GameColumn::Chevaux_PuissanceCarac, GameColumn::Chevaux_PuissanceCaracInitiale},
      {GameColumn::Chevaux_Endurance, GameColumn::Chevaux_EnduranceInitiale},
      {GameColumn::Chevaux_Acceleration, GameColumn::Chevaux_AccelerationInitiale},
  };
  for (const auto& pair : pairs) {
    const float r = sim::Uniform(0.9f, 1.1f);
    // Each parent passes on its initial value plus 5 percent of what it gained since. For example,
    // an initial 50 and a current 70 give 51.
    const double fromMare = m.Float(pair[1]) + 0.05 * (static_cast<double>(m.Float(pair[0])) - m.Float(pair[1]));
    const double fromSire = s.Float(pair[1]) + 0.05 * (static_cast<double>(s.Float(pair[0])) - s.Float(pair[1]));
    const double value = r * (fromMare * mareWeight + fromSire * sireWeight);
    // The current and initial values are both set to the same mixed value, so the foal starts with
    // no gain of its own.
    f.Set(pair[0], value);
    f.Set(pair[1], value);
  }
  // The foal takes the sire's transmission or the mare's, each with a roughly even chance.
  f.Set(GameColumn::Chevaux_Transmission, sim::Fraction() <= 0.5f ? ts : tm);

  // An age of -1 marks the foal as not yet born.
  f.Set(GameColumn::Chevaux_Age, -1);
  f.Set(GameColumn::Chevaux_Age_Semaine, 0);
  f.Set(GameColumn::Chevaux_AgeTotal_Semaine, 0);
  f.Set(GameColumn::Chevaux_fkIDPere, sire);
  f.Set(GameColumn::Chevaux_fkIDMere, mare);
  InitHorsePlanning(server, foal);

  // The foal is made: the mare carries it.
  m.Set(GameColumn::Chevaux_bGrosse, 1);
  // The double modulo keeps the week in 0 to 51 for any sign. For example, week 45 gives 6.
  m.Set(GameColumn::Chevaux_DateDebut2ePeriode, ((static_cast<int64_t>(week) + 13) % 52 + 52) % 52);
  // The planning must be filtered to the mare before the writes below, because they address her
  // rows by index.
  server.FilterPlanning(mare);
  // Example: an offset of 65 puts k = 13 on row (65 + 13) mod 70 = 8.
  const int32_t base = (offset % kPlanningWeeks + kPlanningWeeks) % kPlanningWeeks;
  for (int32_t k = 13; k <= 47; ++k)
    server.Col(GameColumn::Planning_Activite).SetInt((base + k) % kPlanningWeeks, ROW_INDEX, activities::kPregnant);
  // Entries are deleted up to week + 48, one week beyond the blocked planning, because that is
  // when the foal is born.
  DeleteRaceEntries(server, mare, week, static_cast<int64_t>(week) + 13, static_cast<int64_t>(week) + 48);
  return foal;
}

int32_t ChooseAIStable(ZDServer& server, int32_t national) {
  Join& ids = server.Col(GameColumn::Ecurie_Ecurie_ID);
  Join& counts = server.Col(GameColumn::Ecurie_NbChevaux);
  const int32_t stables = ids.GetNumRows();
  // Every count is zeroed first, so stables that have no horses rank with 0.
  for (int32_t i = 0; i < stables; ++i) counts.SetInt(i, ROW_INDEX, 0);

  // Horses with a stable that are not ghosts, boarded or not.
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.FilterHorses();
  Join& owners = server.Col(GameColumn::Chevaux_fkIDEcurie);
  const int32_t horses = owners.GetNumRows();
  for (int32_t i = 0; i < horses; ++i) {
    const int32_t stable = owners.GetInt(i, ROW_INDEX);
    // The count is addressed by the stable key (ROW_KEY), not by row position.
    counts.SetInt(stable, ROW_KEY, counts.GetInt(stable, ROW_KEY) + 1);
  }

  // An ascending sort means the first computer stable of the right flag met in sorted order has
  // the fewest horses.
  stable::SortInRowOrder(counts, 1);
  Join& player = server.Col(GameColumn::Ecurie_fkIDPlayer);
  Join& nationale = server.Col(GameColumn::Ecurie_bNationale);
  for (int32_t p = 0; p < stables; ++p) {
    const int32_t key = ids.GetInt(p, ROW_SORTED);
    if (key <= 0) continue;
    if (player.GetInt(key, ROW_KEY) == 0 && nationale.GetInt(key, ROW_KEY) == national) return key;
  }
  return kFallbackAIStable;
}

void AssignPedigree(ZDServer& server, int32_t horse) {
  // Every horse outside stable 1, ghosts and boarders included, with or
  // without a stable, ranked by its initial characteristics.
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ghost = 4;
  server.horseFilter.ownedOnly = 0;
  server.horseFilter.excludedStable = 1;
  server.FilterHorses();
  // fScoreTemp serves as a scratch column that holds each filtered horse's characteristic sum for
  // the sort.
  Join& score = server.Col(GameColumn::Chevaux_fScoreTemp);
  Join& power = server.Col(GameColumn::Chevaux_PuissanceCaracInitiale);
  Join& acceleration = server.Col(GameColumn::Chevaux_AccelerationInitiale);
  Join& endurance = server.Col(GameColumn::Chevaux_EnduranceInitiale);
  const int32_t count = score.GetNumRows();
  for (int32_t i = 0; i < count; ++i) {
    const double sum = static_cast<double>(power.GetFloat(i, ROW_INDEX)) + acceleration.GetFloat(i, ROW_INDEX) +
                       endurance.GetFloat(i, ROW_INDEX);
    SetNumber(score, i, ROW_INDEX, sum);
  }
  // A descending sort places every candidate parent ranked below the horse after its position.
  stable::SortInRowOrder(score, -1);

  Join& keys = server.Col(GameColumn::Chevaux_Cheval_ID);
  int32_t position = -1;
  for (int32_t p = 0; p < count; ++p) {
    if (keys.GetInt(p, ROW_SORTED) == horse) {
      position = p;
      break;
    }
  }
  // A horse left out by the filter (for example, one of stable 1) is not found and gets no
  // parents.
  if (position < 0) return;
  const GameRow h(server, horse);
  const int32_t age = h.Int(GameColumn::Chevaux_Age);
  const int32_t breed = h.Int(GameColumn::Chevaux_fkIDRace);
  if (age >= (breed == kBreedTrot ? 8 : 7)) return;

  const struct {
    int32_t sex;
    GameColumn parent;
  } parents[2] = {{1, GameColumn::Chevaux_fkIDPere}, {2, GameColumn::Chevaux_fkIDMere}};
  Join& breeds = server.Col(GameColumn::Chevaux_fkIDRace);
  Join& ages = server.Col(GameColumn::Chevaux_Age);
  Join& sexes = server.Col(GameColumn::Chevaux_fkIDSexe);
  for (const auto& parent : parents) {
    // The search starts just after the horse, so the first match is the highest-scored eligible
    // horse ranked below it.
    for (int32_t p = position + 1; p < count; ++p) {
      if (breeds.GetInt(p, ROW_SORTED) != breed) continue;
      // The age is widened to 64 bits before adding 2, so that sum cannot overflow.
      if (ages.GetInt(p, ROW_SORTED) <= static_cast<int64_t>(age) + 2) continue;
      if (sexes.GetInt(p, ROW_SORTED) != parent.sex) continue;
      // When no candidate matches, the parent column keeps its previous value.
      h.Set(parent.parent, keys.GetInt(p, ROW_SORTED));
      break;
    }
  }
}
