// Random horses: characteristics drawn around the race level, a past that fits
// the age (gains, places, knowledge), preferences, a name and best times.
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "database/TableSubset.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseEquipment.h"
#include "game/HorseLevel.h"
#include "game/HorseValue.h"

namespace {

// Places 1 to 6: chance thresholds of a poor horse (A) and of a talented one
// (B); a horse's own thresholds lie between them by its talent.
constexpr float kPoorThresholds[6] = {0.3f, 0.5f, 0.65f, 0.8f, 0.99f, 1.0f};
constexpr float kTalentedThresholds[6] = {0.4f, 0.65f, 0.8f, 0.85f, 0.99f, 1.0f};
// Index of the sixth place. DrawPlaces never goes past it, and once a race has been counted, a
// race placed there takes whatever gains are left.
constexpr int32_t kLastPlace = 5;

// The place-count columns, first place first, that DrawPlaces fills from its counts.
constexpr GameColumn kPlaceCounts[6] = {
    GameColumn::Chevaux_NbrPremier,    GameColumn::Chevaux_NbrDeuxieme,  GameColumn::Chevaux_NbrTroisieme,
    GameColumn::Chevaux_NbrQuatrieme,  GameColumn::Chevaux_NbrCinquieme, GameColumn::Chevaux_NbrSixieme,
};

constexpr GameColumn kFeedPreferences[8] = {
    GameColumn::Chevaux_PrefAlim_Herbe,    GameColumn::Chevaux_PrefAlim_Foin,  GameColumn::Chevaux_PrefAlim_Paille,
    GameColumn::Chevaux_PrefAlim_Betterave, GameColumn::Chevaux_PrefAlim_Carotte, GameColumn::Chevaux_PrefAlim_Avoine,
    GameColumn::Chevaux_PrefAlim_Son,      GameColumn::Chevaux_PrefAlim_Tourteau,
};
// DrawFeedPreferences redraws at most this many times after its first draw to bring the sum into 8
// to 24. If it still fails, the last draw is kept out of range.
constexpr int32_t kFeedRedraws = 100;

// "GainsMaxGrp.GainsMax" of a level; 0 below level 1.
int32_t GainsMaxOfLevel(ZDServer& server, int32_t level) {
  return level >= 1 ? server.Col(GameColumn::GainsMaxGrp_GainsMax).GetInt(level, ROW_KEY) : 0;
}

// Places of a past career: half the total gains is spent in prizes of the
// level's reference race, each race's place drawn against the thresholds.
// Returns the races counted.
int32_t DrawPlaces(ZDServer& server, const GameRow& h, int32_t age, int32_t minimum, int32_t level, float talent) {
  float thresholds[6];
  for (int32_t i = 0; i < 6; ++i)
    thresholds[i] = talent * kTalentedThresholds[i] + (1.0f - talent) * kPoorThresholds[i];
  int32_t counts[6] = {};
  int32_t races = 0;
  // Only half the career gains are turned into places.
  float rest = 0.5f * static_cast<float>(h.Int(GameColumn::Chevaux_Gains));
  if (rest > 0.0f) {
    // The level's reference prize shrinks with the years raced. For example, age 4 with minimum 2
    // divides it by 2, so more races are needed to use up the gains.
    const float prize = static_cast<float>(server.Col(GameColumn::Gain_Course_GainMax).GetInt(level, ROW_KEY)) /
                        (static_cast<float>(age - minimum) * 0.5f + 1.0f);
    // A level without a reference prize pays nothing: no race could ever
    // use the gains up.
    if (!(prize > 0.0f)) rest = 0.0f;
    while (rest > 0.0f) {
      const float f = sim::Fraction();
      int32_t place = 0;
      float share = server.PrizeShare(place) * prize;
      // The place moves down while its prize share exceeds what is left or the fraction is above
      // its threshold. With f = 0.6 and talent 0.5, the draw stops at third place if that share
      // fits.
      while ((share > rest || f > thresholds[place]) && place < kLastPlace) {
        ++place;
        share = server.PrizeShare(place) * prize;
      }
      if (place == kLastPlace) {
        // A sixth place on the very first race ends the career with no race counted. This happens
        // even when the share would fit.
        if (races == 0) break;
        // A later sixth place spends the whole rest, which ends the loop.
        share = rest;
      }
      ++counts[place];
      ++races;
      rest -= share;
    }
  }
  // All six counts are written, zeros included, so the row holds only this draw.
  for (int32_t i = 0; i < 6; ++i) h.Set(kPlaceCounts[i], counts[i]);
  return races;
}

void DrawFeedPreferences(const GameRow& h) {
  int32_t prefs[8];
  int32_t redraws = 0;
  int32_t sum = 0;
  do {
    sum = 0;
    for (int32_t& p : prefs) {
      // Each preference is 0 to 4, so the eight together range from 0 to 32 before the redraw
      // test.
      p = sim::Draw() % 5;
      sum += p;
    }
  } while ((sum < 8 || sum > 24) && redraws++ < kFeedRedraws);
  for (int32_t i = 0; i < 8; ++i) h.Set(kFeedPreferences[i], prefs[i]);
}

// The first free ready name of the age, breed and sex, marked used; else a
// name made of parts.
void NameHorse(ZDServer& server, int32_t horse, int32_t age, int32_t breed, int32_t sex) {
  server.FilterFreeHorseNames(age, breed, sex);
  Join& used = server.Col(GameColumn::Chevaux_Names_bUsed);
  if (used.GetNumRows() > 0) {
    // The first name the filter leaves is taken and flagged used before it is copied onto the
    // horse.
    used.SetInt(0, ROW_INDEX, 1);
    GameRow(server, horse).SetText(GameColumn::Chevaux_Nom, server.Col(GameColumn::Chevaux_Names_Name).GetString(0, ROW_INDEX));
    return;
  }
  GenerateHorseName(server, horse);
}

}  // namespace

int32_t MinimumRacingAge(int32_t breed) { return breed == kBreedGallop ? 2 : 3; }

int32_t CreateRandomHorse(ZDServer& server, int32_t age, int32_t breed, int32_t level, int32_t oneYearLess) {
  // Every horse that is not a ghost, so that the new one, still without a
  // stable, is among them.
  server.ResetHorseFilter();
  // Boarding 2 and ownedOnly 0 drop those conditions. The new horse has no stable yet, so it would
  // fail the default owned-only test.
  server.horseFilter.boarding = 2;
  server.horseFilter.ownedOnly = 0;
  server.FilterHorses();
  TableSubset* horses = server.WorkingSubsetTable(WorkingSubset::SubsetChevaux);
  const int32_t index = horses != nullptr ? horses->AddRow(0) : -1;
  // The subset's row index is converted to the key that every later GameRow access uses.
  const int32_t key = index >= 0 ? horses->ConvertRow(index, ROW_INDEX, ROW_KEY) : 0;
  // The subset is filtered again after the row is added and before any cell of the new key is
  // written.
  server.FilterHorses();
  // A key of 0 comes both from a missing subset and from a refused row.
  if (key <= 0) {
    Log("CreateRandomHorse: no horse row could be added\n");
    return 0;
  }
  const GameRow h(server, key);
  const int32_t a = age;
  const int32_t minimum = MinimumRacingAge(breed);

  // Characteristics around the level; the initial ones lack the growth of
  // the years already lived.
  const float discipline = sim::Uniform(10.0f, 99.0f);
  // For a = 3 and discipline 50, growth is 3 × (0.25 + 0.5) = 2.25. An age of -1 would divide by
  // zero, so it gets no growth.
  const float growth = a + 1 != 0 ? static_cast<float>(a) * (1.0f / static_cast<float>(a + 1) + discipline * 0.01f) : 0.0f;
  const GameColumn current[3] = {GameColumn::Chevaux_PuissanceCarac, GameColumn::Chevaux_Endurance,
                                 GameColumn::Chevaux_Acceleration};
  const GameColumn initial[3] = {GameColumn::Chevaux_PuissanceCaracInitiale, GameColumn::Chevaux_EnduranceInitiale,
                                 GameColumn::Chevaux_AccelerationInitiale};
  float fractions[3];
  float initialSum = 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    fractions[i] = sim::Fraction();
    // Level 1 gives 30 to 42 and level 5 gives 78 to 90. Each initial value is the current one
    // minus the growth.
    const float value = (fractions[i] + static_cast<float>(level) - 1.0f) * 12.0f + 30.0f;
    h.Set(current[i], value);
    h.Set(initial[i], value - growth);
    initialSum += value - growth;
  }
  h.Set(GameColumn::Chevaux_EnduranceActuelle, h.Float(GameColumn::Chevaux_Endurance));
  // Talent is the mean of the three fractions, from 0 to 1. DrawPlaces and the race count below
  // use it.
  const float talent = (fractions[0] + fractions[1] + fractions[2]) / 3.0f;
  h.Set(GameColumn::Chevaux_fScoreTemp, initialSum / 3.0f);

  const int32_t sex = sim::Draw() % 2 + 1;
  h.Set(GameColumn::Chevaux_fkIDSexe, sex);
  h.Set(GameColumn::Chevaux_Age, a);
  const int32_t weekOfAge = sim::Draw() % 52;
  h.Set(GameColumn::Chevaux_Age_Semaine, weekOfAge);
  // For example, age 3 and week 10 give 10 + 156 = 166 weeks.
  h.Set(GameColumn::Chevaux_AgeTotal_Semaine, static_cast<double>(weekOfAge) + 52.0 * a);
  h.Set(GameColumn::Chevaux_fkIDRace, breed);
  int32_t coat = 0;
  if (breed == kBreedGallop) {
    coat = sim::Draw() % 4;
    // Gallopers get coats 1 to 16.
    coat += 4 * (sim::Draw() % 4) + 1;
  } else {
    coat = sim::Draw() % 3;
    // Trotters get 2 to 16, skipping 5, 9 and 13.
    coat += 4 * (sim::Draw() % 4) + 2;
  }
  h.Set(GameColumn::Chevaux_Robe, coat);

  // Gains of a career of a - minimum + 1 seasons (one less with the flag).
  int32_t gains = 0;
  int32_t yearGains = 0;
  // The 64-bit subtraction cannot overflow. With oneYearLess, a horse exactly at the minimum age
  // has no gains.
  if (static_cast<int64_t>(a) - (oneYearLess != 0 ? 1 : 0) >= minimum) {
    // At level 1 the lower bound is 0, because GainsMaxOfLevel returns 0 below level 1.
    gains = sim::TruncateToInt(sim::Uniform(static_cast<float>(GainsMaxOfLevel(server, level - 1)),
                                            static_cast<float>(GainsMaxOfLevel(server, level))));
    yearGains = gains;
    if (a > minimum)
      yearGains = sim::TruncateToInt((sim::Fraction() + 0.5) * gains / (static_cast<double>(a) - minimum + 1.0));
  }
  h.Set(GameColumn::Chevaux_Gains, gains);
  h.Set(GameColumn::Chevaux_GainsAnnee, yearGains);
  UpdateHorseLevel(server, key, 0);

  h.Set(GameColumn::Chevaux_Masse, sim::Uniform(580.0f, 620.0f));
  h.Set(GameColumn::Chevaux_SensibLourdeur, sim::Uniform(1.0f, 99.0f));
  h.Set(GameColumn::Chevaux_Progression, sim::Uniform(1.0f, 99.0f));
  h.Set(GameColumn::Chevaux_Comportement, sim::Uniform(1.0f, 99.0f));
  const float resistance = sim::Uniform(30.0f, 90.0f);
  h.Set(GameColumn::Chevaux_ResistanceInitiale, resistance);
  // Resistance loses 1.5 per year of age plus up to 3.6 from the first fraction.
  h.Set(GameColumn::Chevaux_Resistance, resistance - (1.5f * static_cast<float>(a) + 0.3f * 12.0f * fractions[0]));
  h.Set(GameColumn::Chevaux_Blessure, sim::Uniform(0.0f, 10.0f));
  // Technique and adaptability scale with age, so a foal of age 0 gets 0 for both.
  h.Set(GameColumn::Chevaux_Technique, sim::Uniform(0.0f, 10.0f * static_cast<float>(a)));
  h.Set(GameColumn::Chevaux_Discipline, discipline);
  h.Set(GameColumn::Chevaux_Transmission, sim::Uniform(30.0f, 70.0f));
  h.Set(GameColumn::Chevaux_Adaptabilite, sim::Uniform(0.0f, 9.0f * static_cast<float>(a)));

  int32_t knowledge = 0;
  if (a >= minimum) knowledge = sim::RandomInt(a - minimum + 1, 9);
  h.Set(GameColumn::Chevaux_Connaissance, knowledge);

  h.Set(GameColumn::Chevaux_fkIDConseilAlim, 3);
  h.Set(GameColumn::Chevaux_PrefPlace, sim::Draw() % 4);
  h.Set(GameColumn::Chevaux_DernCrs_Sem, 4);
  h.Set(GameColumn::Chevaux_PrefCorde, sim::Fraction() < 0.2f ? 1 : 2);
  // Surface preference is 1 or 2 for gallopers and 2 or 3 for trotters.
  h.Set(GameColumn::Chevaux_Pref_eSurface, sim::Draw() % 2 + 1 + (breed == kBreedTrot ? 1 : 0));
  h.Set(GameColumn::Chevaux_Pref_eDistance, sim::Draw() % 5 + 1);
  h.Set(GameColumn::Chevaux_PrefBouchons, sim::Draw() % 2);
  h.Set(GameColumn::Chevaux_PrefOeilleres, sim::Draw() % 2);
  h.Set(GameColumn::Chevaux_PrefFamilier, sim::Draw() % 2);
  // This must follow the knowledge and the three Pref columns, because UpdateEquipment copies
  // those preferences only at knowledge 7 to 9.
  UpdateEquipment(server, key);
  h.Set(GameColumn::Chevaux_Forme, sim::Uniform(80.0f, 95.0f));
  // The value is computed only after every characteristic it may read has been set.
  const int32_t value = HorseValue(server, key);
  h.Set(GameColumn::Chevaux_ValeurPrix, value);
  h.Set(GameColumn::Chevaux_RecordValeurPrix, value);

  // Its last race: none yet below the racing age.
  int32_t lastPlace = 0;
  int32_t lastRunners = 10;
  if (a >= minimum) {
    lastPlace = sim::Draw() % 20 + 1;
    // The last race always had at least 10 runners and never fewer than the horse's place.
    lastRunners = std::max(10, sim::RandomInt(lastPlace, 20));
  }
  h.Set(GameColumn::Chevaux_PlaceDerniereCourse, lastPlace);
  h.Set(GameColumn::Chevaux_NbChevauxDerniereCourse, lastRunners);

  // Below the racing age the gains stay 0, so DrawPlaces counts no race.
  const int32_t races = DrawPlaces(server, h, a, minimum, level, talent);
  double raceCount = races;
  if (a >= minimum) {
    const float byAge = sim::Uniform(0.0f, 5.0f) * static_cast<float>(a - minimum);
    const float byTalent = sim::Uniform(0.0f, 5.0f) * (1.0f - talent);
    // For example, 4 counted races with byAge 3.2 and byTalent 1.1 give 8 + 4 = 12 races.
    raceCount = 2.0 * races + std::floor(static_cast<double>(byAge + byTalent));
  }
  h.Set(GameColumn::Chevaux_NbrdeCourses, raceCount);

  DrawFeedPreferences(h);
  // One found-feed slot per feed preference.
  server.Col(GameColumn::Chevaux_Alim_Found_ilist).SetListSize(key, ROW_KEY, 8);

  // Naming comes after the sex and breed draws, because the free names are filtered on them.
  NameHorse(server, key, a, breed, sex);

  // Each breed fills both record columns: gallopers through types 1 and 2, trotters through types
  // 4 and 3. The fixed order keeps the random draws reproducible.
  if (breed == kBreedGallop) {
    ComputeKmTime(server, key, 1);
    ComputeKmTime(server, key, 2);
  } else {
    ComputeKmTime(server, key, 4);
    ComputeKmTime(server, key, 3);
  }
  return key;
}

float ComputeKmTime(ZDServer& server, int32_t horse, int32_t raceType) {
  float lo = 80.0f;
  float hi = 120.0f;
  // Any other race type keeps the 80 to 120 range and records into RecordKm.
  GameColumn kept = GameColumn::Chevaux_RecordKm;
  switch (raceType) {
    case 1: lo = 55.0f, hi = 77.0f; break;
    case 2: lo = 65.0f, hi = 87.0f, kept = GameColumn::Chevaux_RecordKm2; break;
    case 3: lo = 74.0f, hi = 96.0f, kept = GameColumn::Chevaux_RecordKm2; break;
    case 4: lo = 69.0f, hi = 91.0f; break;
    default: break;
  }
  const GameRow h(server, horse);
  const float form = (2.0f * (h.Float(GameColumn::Chevaux_PuissanceCarac) + h.Float(GameColumn::Chevaux_Acceleration)) +
                      h.Float(GameColumn::Chevaux_Technique) + h.Float(GameColumn::Chevaux_EnduranceActuelle)) /
                     6.0f * 0.01f;
  const float chance = sim::Fraction() - 0.5f;
  // For type 1 with form 0.6, chance 0 and knowledge 0, the time is 1000 × (55 + 8.8 − 0.5) =
  // 63300.
  const float time = 1000.0f * (lo + (1.0f - form) * (hi - lo) + chance +
                                static_cast<float>(h.Int(GameColumn::Chevaux_Connaissance)) / 9.0f - 0.5f);
  const float best = h.Float(kept);
  // A record of 0 counts as none yet, so the first time is always kept.
  if (best == 0.0f || best > time) h.Set(kept, time);
  return time;
}
