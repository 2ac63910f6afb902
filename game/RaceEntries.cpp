// Race entries and handicaps: the races of a meeting are filled with
// computer horses, stand-ins, weather, handicaps and a start grid, and
// cleared again after the meeting.
#include "game/RaceEntries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Table.h"
#include "database/TableSubset.h"
#include "game/Generators.h"
#include "game/HorseRemoval.h"
#include "game/StableData.h"
#include "game/SimRandom.h"
#include "game/ZDServer.h"
#include "net/DatabaseSync.h"

namespace {

// The wind of a race blows up to 2 * sqrt(2) along each axis.
constexpr float kWindLimit = 2.828427f;
// A computer horse must not have raced in the last three weeks.
constexpr int32_t kRestWeeks = 3;
// Handicapped horses of a harness race start behind all the others.
constexpr int32_t kHandicapGridOffset = 65534;
constexpr int32_t kHarnessTrot = 4;
constexpr int32_t kHandicapDay = 1;
// Categories span a few ages; a wider range is a damaged row.
constexpr int64_t kMaxAgeSpan = 100;
// Used when the game has no player to take the country from.
constexpr int32_t kDefaultLocation = 3;

// What FillRace reads of a race.
struct RaceData {
  int32_t breed;
  int32_t ageMin;
  int32_t ageMax;
  int32_t track;
  int32_t hippodrome;
  int32_t surface;
  int32_t gainRate;
  int32_t group;
  int32_t distance;
  int32_t gainMin;
  int32_t gainMax;
  int32_t raceType;
  int32_t dayType;
};

RaceData ReadRace(ZDServer& s, int32_t race) {
  RaceData r{};
  const int32_t category = s.Col(GameColumn::Planning_Annee_fkIDCategorie).GetInt(race, ROW_KEY);
  r.breed = s.Col(GameColumn::Categorie_Race).GetInt(category, ROW_KEY);
  r.ageMin = s.Col(GameColumn::Categorie_AgeMini).GetInt(category, ROW_KEY);
  r.ageMax = s.Col(GameColumn::Categorie_AgeMaxi).GetInt(category, ROW_KEY);
  r.track = s.Col(GameColumn::Planning_Annee_fkIDPiste).GetInt(race, ROW_KEY);
  r.hippodrome = s.Col(GameColumn::Pistes_fkIDHippodrome).GetInt(r.track, ROW_KEY);
  r.surface = s.Col(GameColumn::Planning_Annee_eSurface).GetInt(race, ROW_KEY);
  r.gainRate = s.Col(GameColumn::Planning_Annee_Crs_GainRate).GetInt(race, ROW_KEY);
  r.group = s.Col(GameColumn::Planning_Annee_eGroupe).GetInt(race, ROW_KEY);
  r.distance = s.Col(GameColumn::Planning_Annee_Distance_Crs).GetInt(race, ROW_KEY);
  r.gainMin = s.Col(GameColumn::Planning_Annee_Crs_GainMin).GetInt(race, ROW_KEY);
  r.gainMax = s.Col(GameColumn::Planning_Annee_Crs_GainMax).GetInt(race, ROW_KEY);
  r.raceType = s.Col(GameColumn::Planning_Annee_eTypeCrs).GetInt(race, ROW_KEY);
  r.dayType = s.Col(GameColumn::Planning_Annee_fkIDTypeJournee_Crs).GetInt(race, ROW_KEY);
  return r;
}

// The country whose weather and racing the race follows: its hippodrome's,
// or without one the country of the player's location.
int32_t RaceCountry(ZDServer& s, const RaceData& race) {
  if (race.hippodrome != 0) return s.Col(GameColumn::Hippodromes_fkIDPays).GetInt(race.hippodrome, ROW_KEY);
  Join& location = s.Col(GameColumn::Joueurs_fkIDLieu);
  const int32_t place = location.GetNumRows() > 0 ? location.GetInt(0, ROW_INDEX) : kDefaultLocation;
  return s.Col(GameColumn::Lieux_fkIDPays).GetInt(place, ROW_KEY);
}

// Rain base of the week: wet winters, dry summers.
int32_t WeekRainBase(int32_t week) {
  if (week <= 8) return 70;
  if (week <= 16) return 50;
  if (week <= 25) return 30;
  if (week <= 34) return 10;
  if (week <= 43) return 30;
  return 50;
}

// Rain probability, ground heaviness and wind of the race.
void DrawWeather(ZDServer& s, int32_t raceKey, int32_t raceRow, const RaceData& race, int32_t country) {
  const int32_t week = s.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  const double value =
      WeekRainBase(week) + 10.0 * s.Col(GameColumn::Pays_Precipitations).GetInt(country, ROW_KEY);
  float rain = static_cast<float>((0.008 + sim::Fraction() * 0.004) * value);
  rain = std::clamp(rain, 0.0f, 1.0f);
  s.Col(GameColumn::CurrentRace_Desc_Meteo).SetFloat(raceRow, ROW_KEY, rain);

  const int32_t surfaceClass =
      race.breed == 1 ? s.Col(GameColumn::Surface_PreProcess_eSurface_Galop).GetInt(race.surface, ROW_KEY)
                      : s.Col(GameColumn::Surface_PreProcess_eSurface_Trot).GetInt(race.surface, ROW_KEY);
  float heaviness = rain;
  if (surfaceClass >= 1 && surfaceClass <= 3) {
    static const float kScale[3] = {100.0f, 50.0f, 30.0f};
    heaviness = rain * kScale[surfaceClass - 1] * sim::Fraction();
  }
  s.Col(GameColumn::Planning_Annee_Surface_Lourdeur).SetFloat(raceKey, ROW_KEY, heaviness);

  s.Col(GameColumn::CurrentRace_Desc_Vent_X).SetFloat(raceRow, ROW_KEY, sim::Uniform(-kWindLimit, kWindLimit));
  s.Col(GameColumn::CurrentRace_Desc_Vent_Z).SetFloat(raceRow, ROW_KEY, sim::Uniform(-kWindLimit, kWindLimit));
}

// Class of a horse, 1 to 5: one more for every whole 12 points that the mean
// of power, endurance and acceleration has above 30.
int32_t HorseClass(ZDServer& s, int32_t horse) {
  const float mean = (s.Col(GameColumn::Chevaux_PuissanceCarac).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Endurance).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Acceleration).GetFloat(horse, ROW_KEY)) /
                     3.0f;
  const float x = mean > 30.0f ? mean - 30.0f : 0.0f;  // also 0 for NaN
  return std::min(1 + sim::TruncateToInt(std::min(x / 12.0f, 10.0f)), 5);
}

// The horse criteria every candidate search of a race shares.
void BaseCriteria(ZDServer& s, const RaceData& race) {
  s.ResetHorseFilter();
  s.horseFilter.breed = race.breed;
  s.horseFilter.ageAbove = static_cast<int32_t>(std::max<int64_t>(int64_t{race.ageMin} - 1, INT32_MIN));
  s.horseFilter.ageBelow = static_cast<int32_t>(std::min<int64_t>(int64_t{race.ageMax} + 1, INT32_MAX));
  s.horseFilter.lastRaceAfter = kRestWeeks;
}

// The computer horses of a race: up to wanted keys (at most kChosenHorses)
// from the horses the filters find. wanted is lowered to what there is.
std::vector<int32_t> ChooseHorses(ZDServer& s, const RaceData& race, int32_t& wanted, int32_t level) {
  const bool career = s.Col(GameColumn::GameInfo_GameType).GetInt(0, ROW_INDEX) == 0;
  const int32_t playerStable = s.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(1, ROW_KEY);
  Join& id = s.Col(GameColumn::Chevaux_Cheval_ID);
  Join& score = s.Col(GameColumn::Chevaux_fScoreTemp);

  BaseCriteria(s, race);
  if (level == 0) {
    s.horseFilter.gainsAbove = race.gainMin;
    s.horseFilter.gainsBelow = race.gainMax;
    if (career) s.horseFilter.excludedStable = playerStable;
    s.FilterHorses();
  } else {
    s.horseFilter.excludedStable = 1;
    s.FilterHorses();
    // Only the horses of the race's class.
    for (int32_t i = 0; i < id.GetNumRows(); ++i) {
      const int32_t horse = id.GetInt(i, ROW_INDEX);
      score.SetFloat(horse, ROW_KEY, HorseClass(s, horse) == race.group ? 1.0f : 0.0f);
    }
    s.horseFilter.scoredOnly = 1;
    s.FilterHorses();
  }
  int32_t count = id.GetNumRows();
  bool fallback = false;
  if (count < wanted) {
    fallback = true;
    BaseCriteria(s, race);
    s.horseFilter.raceLevel = race.group;
    if (career) s.horseFilter.excludedStable = playerStable;
    s.FilterHorses();
    count = id.GetNumRows();
    if (count < wanted) {
      Log("Cuis pauvre en chevaux mon bon monsieur, man manque %i\n", wanted - count);
      wanted = count;
    }
  }

  // Every candidate's score holds its races per year; the first choice goes
  // by annual gains, the poorest first, so that horses that earned little
  // this year get their chance.
  const int32_t ageOffset = race.breed == 1 ? 1 : 2;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t horse = id.GetInt(i, ROW_INDEX);
    const float races = static_cast<float>(s.Col(GameColumn::Chevaux_NbrdeCourses).GetInt(horse, ROW_KEY));
    const int32_t years = s.Col(GameColumn::Chevaux_Age).GetInt(horse, ROW_KEY) - ageOffset;
    score.SetFloat(horse, ROW_KEY, years > 0 ? races / static_cast<float>(years) : races);
  }
  std::vector<int32_t> chosen;
  auto take = [&](Join& order, int32_t direction, int32_t upTo) {
    stable::SortInRowOrder(order, direction);
    for (int32_t p = 0; p < count && static_cast<int32_t>(chosen.size()) < upTo; ++p) {
      const int32_t horse = id.GetInt(p, ROW_SORTED);
      if (horse > 0 && std::find(chosen.begin(), chosen.end(), horse) == chosen.end()) chosen.push_back(horse);
    }
  };
  const bool allAtOnce = level != 0 || fallback;
  take(s.Col(GameColumn::Chevaux_GainsAnnee), 1, allAtOnce ? wanted : sim::RoundToInt(wanted * 0.5));
  if (!allAtOnce) {
    // Then the strongest, then the richest.
    for (int32_t i = 0; i < count; ++i) {
      const int32_t horse = id.GetInt(i, ROW_INDEX);
      score.SetFloat(horse, ROW_KEY,
                     (s.Col(GameColumn::Chevaux_PuissanceCarac).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Endurance).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Acceleration).GetFloat(horse, ROW_KEY)) /
                         3.0f);
    }
    take(score, -1, sim::RoundToInt(wanted * 0.75));
    take(s.Col(GameColumn::Chevaux_Gains), -1, wanted);
  }
  return chosen;
}

// Gives each chosen horse a free real jockey at random and enters it.
void EnterChosenHorses(ZDServer& s, int32_t raceKey, const std::vector<int32_t>& chosen) {
  Join& freeFlag = s.Col(GameColumn::Jockeys_bLibre);
  for (int32_t i = 0; i < freeFlag.GetNumRows(); ++i) freeFlag.SetInt(i, ROW_INDEX, 1);
  Join& entryJockey = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey);
  for (int32_t i = 0; i < entryJockey.GetNumRows(); ++i) {
    const int32_t jockey = entryJockey.GetInt(i, ROW_INDEX);
    if (jockey > 0) freeFlag.SetInt(jockey, ROW_KEY, 0);
  }
  Join& freeJockeys = s.Col(GameColumn::SubsetJockeyInsc_Jockeys_Jockeys_ID);
  for (int32_t horse : chosen) {
    s.FilterFreeJockeys(1);
    const int32_t n = freeJockeys.GetNumRows();
    const int32_t jockey = n > 0 ? freeJockeys.GetInt(platform::CrtRand() % n, ROW_INDEX) : 0;
    AddEntry(s, raceKey, horse, jockey, 0);
  }
}

// Enters one stand-in horse of that age with a stand-in jockey; false when
// no horse could be made.
bool EnterDummy(ZDServer& s, int32_t raceKey, const RaceData& race, int32_t age) {
  const int32_t horse = CreateRandomHorse(s, age, race.breed, race.group, 0);
  if (horse <= 0) {
    Log("FillRace: no stand-in horse could be made for race %d\n", raceKey);
    return false;
  }
  const int32_t stables = s.Col(GameColumn::Ecurie_Ecurie_ID).GetNumRows();
  const int32_t stable = 2 + platform::CrtRand() % (std::abs(stables - 2) + 1);
  s.Col(GameColumn::Chevaux_fkIDEcurie).SetInt(horse, ROW_KEY, stable);
  const int32_t jockey = CreateRandomJockey(s, race.group, 0, 1);
  AddEntry(s, raceKey, horse, jockey, 1);
  return true;
}

// Spreads the stand-ins over the category's ages, weighted by how far each
// age lies from the race's distance class; the oldest age takes the rest.
void EnterDummies(ZDServer& s, int32_t raceKey, const RaceData& race, int32_t dummies) {
  if (dummies <= 0 || race.ageMin > race.ageMax) return;
  const int64_t span = static_cast<int64_t>(race.ageMax) - race.ageMin;
  if (span > kMaxAgeSpan) {
    Log("FillRace: race %d spans ages %d to %d, too wide for stand-ins\n", raceKey, race.ageMin, race.ageMax);
    return;
  }
  auto weight = [&](int64_t age) {
    return std::fabs(static_cast<double>(age) / static_cast<double>(span) - race.distance / 6.0);
  };
  double sum = 0.0;
  for (int64_t a = race.ageMin; span > 0 && a <= race.ageMax; ++a) sum += weight(a);
  int32_t remaining = dummies;
  for (int64_t a = race.ageMin; a <= race.ageMax; ++a) {
    int32_t count = remaining;
    if (a < race.ageMax) {
      count = sum > 0.0 ? sim::RoundToInt(weight(a) * dummies / sum) : 0;
      remaining -= std::max(count, 0);
    }
    for (int32_t i = 0; i < count; ++i)
      if (!EnterDummy(s, raceKey, race, static_cast<int32_t>(a))) return;
  }
}

// Withdraws the entries of a race past the 20 a race can hold: computer
// entries first, the latest entered first, then whatever is left over; each
// withdrawn entry's jockey is free again.
void WithdrawSurplusEntries(ZDServer& s, int32_t raceKey) {
  s.FilterEntries(raceKey);
  Join& id = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  Join& player = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  int32_t surplus = id.GetNumRows() - kMaxRunners;
  if (surplus <= 0) return;
  Log("FillRace: race %d has %d entries, %d of them withdrawn\n", raceKey, id.GetNumRows(), surplus);
  std::vector<int32_t> withdrawn;
  for (int32_t pass = 0; pass < 2 && surplus > 0; ++pass) {
    for (int32_t i = id.GetNumRows() - 1; i >= 0 && surplus > 0; --i) {
      const int32_t key = id.GetInt(i, ROW_INDEX);
      if (std::find(withdrawn.begin(), withdrawn.end(), key) != withdrawn.end()) continue;
      if (pass == 0 && player.GetInt(i, ROW_INDEX) != 0) continue;
      withdrawn.push_back(key);
      --surplus;
    }
  }
  Table* entries = stable::SourceTable(s, GameColumn::CurrentRace_Inscriptions_fkIDCourse);
  if (entries == nullptr) return;
  for (int32_t key : withdrawn) {
    const int32_t jockey = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey).GetInt(key, ROW_KEY);
    s.Col(GameColumn::Jockeys_bLibre).SetInt(jockey, ROW_KEY, 1);
    entries->DeleteRow(key, ROW_KEY);
  }
  entries->DeleteNow();
}

}  // namespace

void FillRace(ZDServer& server, int32_t raceKey, int32_t raceRow, int32_t dummies, int32_t level) {
  ZDServer& s = server;
  const RaceData race = ReadRace(s, raceKey);
  const int32_t country = RaceCountry(s, race);
  DrawWeather(s, raceKey, raceRow, race, country);

  // Field size: more runners for richer races and busier countries.
  s.FilterEntries(raceKey);
  int64_t field = sim::RoundToInt(1.0 + 0.05 * race.gainRate) + static_cast<int64_t>(platform::CrtRand() % 6) + 4;
  field += race.group == 5 ? 5 : sim::RoundToInt(0.05 * s.Col(GameColumn::Pays_Concurrence).GetInt(country, ROW_KEY));
  const int32_t runners = static_cast<int32_t>(std::min<int64_t>(field, kMaxRunners));
  Join& entryPlayer = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  int32_t players = 0;
  for (int32_t i = 0; i < entryPlayer.GetNumRows(); ++i) players += entryPlayer.GetInt(i, ROW_INDEX) != 0 ? 1 : 0;

  // Computer horses: fewer where the country races this breed often.
  const float rate = 0.01f * static_cast<float>(race.breed == 1
                                                    ? s.Col(GameColumn::Pays_NbCoursesGalop).GetInt(country, ROW_KEY)
                                                    : s.Col(GameColumn::Pays_NbCoursesTrot).GetInt(country, ROW_KEY));
  const float f = sim::Fraction();
  int32_t wanted = kChosenHorses;
  if (rate > 0.0f) {
    const float least = 7.0f / rate - 7.0f;
    wanted = std::clamp(sim::RoundToInt(least + f * (7.0f - least)), 0, kChosenHorses);
  }
  const std::vector<int32_t> chosen = ChooseHorses(s, race, wanted, level);

  s.FilterEntries(raceKey);
  EnterChosenHorses(s, raceKey, chosen);

  const int32_t computer = static_cast<int32_t>(chosen.size());
  if (dummies != 0) EnterDummies(s, raceKey, race, runners - computer - players);

  // "NbInsc" is the number of the race's entries, whatever brought them: the
  // player's entries can outnumber the field drawn. A race holds at most 20
  // runners.
  WithdrawSurplusEntries(s, raceKey);
  s.FilterEntries(raceKey);
  Join& grid = s.Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille);
  Join& horse = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval);
  const int32_t entries = grid.GetNumRows();
  s.Col(GameColumn::CurrentRace_Desc_NbInsc).SetInt(raceRow, ROW_KEY, entries);

  // Times, handicaps and the start grid, drawn at random; in harness trot
  // the handicapped horses start behind. Each entry counts for the rest rule
  // from now on, not only once its race is paid: no later race of the
  // meeting chooses the horse again, and a stand-in made for this race,
  // which starts rested, is never chosen as a real runner of another.
  Join& lastRace = s.Col(GameColumn::Chevaux_DernCrs_Sem);
  for (int32_t i = 0; i < entries; ++i) {
    lastRace.SetInt(horse.GetInt(i, ROW_INDEX), ROW_KEY, 0);
    s.Col(GameColumn::CurrentRace_Inscriptions_Temps).SetFloat(i, ROW_INDEX, kNoTime);
    s.Col(GameColumn::CurrentRace_Inscriptions_AuKm).SetFloat(i, ROW_INDEX, kNoTime);
    const int32_t handicap =
        race.dayType == kHandicapDay ? RaceHandicap(s, raceKey, horse.GetInt(i, ROW_INDEX), race.raceType) : 0;
    s.Col(GameColumn::CurrentRace_Inscriptions_Handicap).SetInt(i, ROW_INDEX, handicap);
    int32_t start = platform::CrtRand();
    if (race.raceType == kHarnessTrot && handicap != 0) start += kHandicapGridOffset;
    grid.SetInt(i, ROW_INDEX, start);
  }
  stable::SortInRowOrder(grid, 1);
  for (int32_t p = 0; p < entries; ++p) grid.SetInt(p, ROW_SORTED, p + 1);
}

int32_t RaceHandicap(ZDServer& server, int32_t raceKey, int32_t horseKey, int32_t raceType) {
  const int64_t low = server.Col(GameColumn::Planning_Annee_Crs_GainMin).GetInt(raceKey, ROW_KEY);
  const int64_t high = server.Col(GameColumn::Planning_Annee_Crs_GainMax).GetInt(raceKey, ROW_KEY);
  const int64_t gains = server.Col(GameColumn::Chevaux_Gains).GetInt(horseKey, ROW_KEY);
  if (raceType == kHarnessTrot) return gains < (low + high) / 2 ? 0 : 25;
  // A race whose prize range is empty handicaps nobody.
  if (high == low) return 0;
  const float share = static_cast<float>(std::max<int64_t>(0, gains - low)) / static_cast<float>(high - low);
  const float handicap = share * 6.6666665f - 1.0f;
  return handicap > 0.0f ? sim::TruncateToInt(handicap) : 0;
}

int32_t AddEntry(ZDServer& server, int32_t raceKey, int32_t horseKey, int32_t jockeyKey, int32_t dummy) {
  TableSubset* entries = server.WorkingSubsetTable(WorkingSubset::SubsetInsc);
  if (entries == nullptr) return 0;
  const int32_t row = entries->AddRow(0);
  if (row < 0) {
    Log("AddEntry: race %d refused a new entry\n", raceKey);
    return 0;
  }
  const int32_t key = entries->RowToKey(row);
  ZDServer& s = server;
  s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCourse).SetInt(key, ROW_KEY, raceKey);
  s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval).SetInt(key, ROW_KEY, horseKey);
  s.Col(GameColumn::CurrentRace_Inscriptions_fkIDEcurie)
      .SetInt(key, ROW_KEY, s.Col(GameColumn::Chevaux_fkIDEcurie).GetInt(horseKey, ROW_KEY));
  s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey).SetInt(key, ROW_KEY, jockeyKey);
  s.Col(GameColumn::CurrentRace_Inscriptions_bBidon).SetInt(key, ROW_KEY, dummy);
  s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Temporaire_flist).SetListSize(key, ROW_KEY, 3);
  s.Col(GameColumn::CurrentRace_Inscriptions_Classements_Caracs_ilist).SetListSize(key, ROW_KEY, 5);
  s.Col(GameColumn::Jockeys_bLibre).SetInt(jockeyKey, ROW_KEY, 0);
  return key;
}

namespace {

// Strikes the player's first agenda entry for the meeting off.
void StrikeMeetingEntry(ZDServer& s, int32_t meeting) {
  Table* agenda = stable::SourceTable(s, GameColumn::Agenda_eEvenementType);
  if (agenda == nullptr) return;
  Join& type = s.Col(GameColumn::Agenda_eEvenementType);
  Join& race = s.Col(GameColumn::Agenda_fkIDPlanningAnnee);
  for (int32_t i = 0; i < type.GetNumRows(); ++i) {
    if (agenda->IsRowDeleted(i)) continue;
    const int32_t t = type.GetInt(i, ROW_INDEX);
    if (t != kAgendaMeetingEntry && t != kAgendaMeetingEntry2) continue;
    const int32_t calendar = race.GetInt(i, ROW_INDEX);
    if (calendar <= 0 || s.Col(GameColumn::Planning_Annee_IndexReunion).GetInt(calendar, ROW_KEY) != meeting)
      continue;
    agenda->DeleteRow(i, ROW_INDEX);
    break;
  }
}

// Deletes the tips ("Pronostiques") whose entry is gone: a tip names its
// entry by key, and a key freed may be given to another race's entry.
void DeleteTipsOfGoneEntries(ZDServer& s, const Table* entries) {
  Table* tips = stable::SourceTable(s, GameColumn::Pronostiques_Type);
  if (tips == nullptr) return;
  Join& entry = s.Col(GameColumn::Pronostiques_fkIDCurrentRace_Inscription);
  for (int32_t i = 0; i < tips->GetNumRows(); ++i) {
    if (tips->IsRowDeleted(i)) continue;
    if (entries == nullptr || !entries->IsKey(entry.GetInt(i, ROW_INDEX))) tips->DeleteRow(i, ROW_INDEX);
  }
}

}  // namespace

void Ecurie_CreeListeInscriptions(ZDServer& server, int32_t meeting, int32_t group, int32_t breed,
                                  int32_t dummies) {
  ZDServer& s = server;
  DatabaseObject* game = stable::GameDatabaseObject(s);
  const int32_t gameType = s.Col(GameColumn::GameInfo_GameType).GetInt(0, ROW_INDEX);
  Join& descRace = s.Col(GameColumn::CurrentRace_Desc_fkIDCourse);

  // The races, read before any is filled.
  std::vector<int32_t> races;
  if (gameType != 0) {
    for (int32_t i = 0; i < descRace.GetNumRows(); ++i) races.push_back(descRace.GetInt(i, ROW_INDEX));
  } else {
    s.FilterCalendar(kEventRace, s.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX), breed, group,
                     meeting);
    Join& calendar = s.Col(GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID);
    for (int32_t i = 0; i < calendar.GetNumRows(); ++i) races.push_back(calendar.GetInt(i, ROW_INDEX));
    StrikeMeetingEntry(s, meeting);
    if (game != nullptr) game->Update();
  }

  // In game type 1 the players' horses run every race: their entries as the
  // meeting starts are copied into each race they are not in. Copies are
  // not copied again.
  Table* entryTable = stable::SourceTable(s, GameColumn::CurrentRace_Inscriptions_fkIDCourse);
  std::vector<int32_t> playerEntries;
  if (gameType == 1 && entryTable != nullptr) {
    s.FilterEntries(0);
    Join& player = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
    Join& id = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
    for (int32_t i = 0; i < player.GetNumRows(); ++i)
      if (player.GetInt(i, ROW_INDEX) != 0) playerEntries.push_back(id.GetInt(i, ROW_INDEX));
  }

  Join& entryRace = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCourse);
  for (size_t i = 0; i < races.size(); ++i) {
    const int32_t race = races[i];
    if (race != 0) {
      for (int32_t entry : playerEntries) {
        if (entryRace.GetInt(entry, ROW_KEY) == race) continue;
        const int32_t row = entryTable->AddRowFrom(*entryTable, entryTable->KeyToRow(entry), 0);
        if (row >= 0) entryRace.SetInt(entryTable->RowToKey(row), ROW_KEY, race);
      }
      FillRace(s, race, static_cast<int32_t>(i) + 1, dummies, 0);
    }
    s.Col(GameColumn::CurrentRace_Desc_bDone).SetInt(static_cast<int32_t>(i), ROW_INDEX, 0);
    descRace.SetInt(static_cast<int32_t>(i), ROW_INDEX, race);
  }

  DatabaseManager* manager = s.GetDatabaseManager();
  Database* database = manager != nullptr ? manager->AsDatabase(s.GetGameDatabase()) : nullptr;
  if (database != nullptr) DatabaseSync::SendSynchronization(*database, nullptr);
}

void Ecurie_PurgeListeInscriptions(ZDServer& server) {
  ZDServer& s = server;
  if (s.Col(GameColumn::GameInfo_GameType).GetInt(0, ROW_INDEX) == 0) {
    Table* desc = stable::SourceTable(s, GameColumn::CurrentRace_Desc_fkIDCourse);
    for (int32_t i = 0; desc != nullptr && i < kMeetingRaces && i < desc->GetNumRows(); ++i)
      if (!desc->IsRowDeleted(i)) desc->ResetRow(i, ROW_INDEX);
  }
  Table* entries = stable::SourceTable(s, GameColumn::CurrentRace_Inscriptions_fkIDCourse);
  Table* horses = stable::SourceTable(s, GameColumn::Chevaux_Cheval_ID);
  Table* jockeys = stable::SourceTable(s, GameColumn::Jockeys_Jockeys_ID);
  s.FilterEntries(0);
  Join& id = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  struct Entry {
    int32_t key, dummy, horse, jockey;
  };
  std::vector<Entry> list;
  for (int32_t i = 0; i < id.GetNumRows(); ++i) {
    list.push_back({id.GetInt(i, ROW_INDEX), s.Col(GameColumn::CurrentRace_Inscriptions_bBidon).GetInt(i, ROW_INDEX),
                    s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval).GetInt(i, ROW_INDEX),
                    s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey).GetInt(i, ROW_INDEX)});
  }
  for (const Entry& e : list) {
    if (e.dummy != 0) {
      if (horses != nullptr && e.horse > 0 && horses->IsKey(e.horse) &&
          s.Col(GameColumn::Chevaux_fkIDEcurie).GetInt(e.horse, ROW_KEY) != 1)
        DeleteHorse(s, e.horse);
      if (jockeys != nullptr && e.jockey > 0 && jockeys->IsKey(e.jockey)) jockeys->DeleteRow(e.jockey, ROW_KEY);
    }
    if (entries != nullptr && e.key > 0) entries->DeleteRow(e.key, ROW_KEY);
  }
  // The tips go with their entries: a save between weeks keeps none.
  DeleteTipsOfGoneEntries(s, entries);
  if (DatabaseObject* game = stable::GameDatabaseObject(s)) game->Update();
  s.SetCurrentRaceRow(1);
}
