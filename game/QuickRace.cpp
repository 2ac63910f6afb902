// Quick race results, jockey comments and track records.
#include "game/QuickRace.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "game/Generators.h"
#include "game/SimRandom.h"
#include "game/ZDServer.h"

namespace {

// Result classes of "Resultat_Course".
constexpr int32_t kResultWon = 0;
constexpr int32_t kResultPlaced = 1;
constexpr int32_t kResultBeyond = 2;
constexpr int32_t kResultByScript = 3;
// The "any place" value of the comment filter.
constexpr int32_t kAnyOrder = 4;
// Redraws of one runner's place before it is given up; the chances make a
// free place likely long before.
constexpr int32_t kMaxRedraws = 100000;

// A horse's level on the scale of race levels: its class less one, plus how
// far it is into that class (the last class is wider).
float HorseLevel(ZDServer& s, int32_t horse) {
  const float mean = (s.Col(GameColumn::Chevaux_PuissanceCarac).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Endurance).GetFloat(horse, ROW_KEY) +
                      s.Col(GameColumn::Chevaux_Acceleration).GetFloat(horse, ROW_KEY)) /
                     3.0f;
  const float x = mean > 30.0f ? mean - 30.0f : 0.0f;  // also 0 for NaN
  const int32_t k = std::min(1 + sim::TruncateToInt(std::min(x / 12.0f, 10.0f)), 5);
  const float rest = std::max(x - 12.0f * static_cast<float>(k - 1), 0.0f);
  return static_cast<float>(k - 1) + rest / (k == 5 ? 22.0f : 12.0f);
}

// The chance of a place at that difference of level: the "Rate" of the first
// row whose "Difference" is not below it; past the last row, the last rate.
float PlaceChance(ZDServer& s, float difference) {
  Join& differences = s.Col(GameColumn::ChancesDePlace_Difference);
  Join& rates = s.Col(GameColumn::ChancesDePlace_Rate);
  const int32_t rows = differences.GetNumRows();
  for (int32_t i = 0; i < rows; ++i)
    if (!(differences.GetFloat(i, ROW_INDEX) < difference)) return rates.GetFloat(i, ROW_INDEX);
  return rows > 0 ? rates.GetFloat(rows - 1, ROW_INDEX) : 0.0f;
}

// The first place (1 to 7) whose cumulative threshold is not below f.
int32_t PlaceAt(const float thresholds[kQuickPlaces], float f) {
  for (int32_t j = 0; j < kQuickPlaces; ++j)
    if (!(thresholds[j] < f)) return j + 1;
  return kQuickPlaces;
}

// A random row of the comments the filter selected; 0 when none.
int32_t RandomComment(ZDServer& s) {
  Join& text = s.Col(GameColumn::CommentaireJockey_fkIDformatedCommentaire);
  const int32_t n = text.GetNumRows();
  return n > 0 ? text.GetInt(platform::CrtRand() % n, ROW_INDEX) : 0;
}

}  // namespace

void QuickRaceResult(ZDServer& server) {
  ZDServer& s = server;
  const int32_t row = s.CurrentRaceRow();
  const int32_t race = s.CurrentRaceId();
  const int32_t track = s.Col(GameColumn::Planning_Annee_fkIDPiste).GetInt(race, ROW_KEY);
  const int32_t hippodrome = s.Col(GameColumn::Pistes_fkIDHippodrome).GetInt(track, ROW_KEY);
  const int32_t group = s.Col(GameColumn::Planning_Annee_eGroupe).GetInt(race, ROW_KEY);
  const int32_t prize = s.Col(GameColumn::Planning_Annee_Crs_Gain).GetInt(race, ROW_KEY);
  const int32_t raceType = s.Col(GameColumn::Planning_Annee_eTypeCrs).GetInt(race, ROW_KEY);
  const int32_t distance = s.Col(GameColumn::Planning_Annee_Distance_Crs).GetInt(race, ROW_KEY);
  const int32_t surface = s.Col(GameColumn::Pistes_eSurface).GetInt(track, ROW_KEY);
  const int32_t rail = s.Col(GameColumn::Hippodromes_fkIDCorde).GetInt(hippodrome, ROW_KEY);
  const int32_t heaviness =
      sim::TruncateToInt(s.Col(GameColumn::Planning_Annee_Surface_Lourdeur).GetFloat(race, ROW_KEY));
  const int64_t low = s.Col(GameColumn::Gain_Course_GainMin).GetInt(group, ROW_KEY);
  const int64_t high = s.Col(GameColumn::Gain_Course_GainMax).GetInt(group, ROW_KEY);
  // The race's level: its group, raised by where its prize lies in the
  // group's range (a prize below the range, or an empty range, adds nothing).
  const float within = high != low ? static_cast<float>(prize - low) / static_cast<float>(high - low) : 0.0f;
  const float raceLevel = static_cast<float>(group) + std::sqrt(std::max(within, 0.0f)) - 1.0f;

  s.FilterEntries(race);
  Join& place = s.Col(GameColumn::CurrentRace_Inscriptions_Classement);
  Join& horses = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval);
  Join& jockeys = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey);
  const int32_t runners =
      std::min(s.Col(GameColumn::CurrentRace_Desc_NbInsc).GetInt(row, ROW_KEY), place.GetNumRows());
  // Places left from an earlier result must not stand beside the new ones.
  for (int32_t i = 0; i < runners; ++i) place.SetInt(i, ROW_INDEX, 0);

  // The runners draw their places one after the other, and a place an
  // earlier runner took is drawn again for a later one: whoever draws first
  // has the pick. The order is drawn for each race, so that this edge goes
  // to chance, not to the start number nor to the order in which the
  // stables entered.
  std::vector<int32_t> order(static_cast<size_t>(std::max(runners, 0)));
  std::iota(order.begin(), order.end(), 0);
  for (int32_t k = runners - 1; k > 0; --k)
    std::swap(order[static_cast<size_t>(k)], order[static_cast<size_t>(sim::RandomInt(0, k))]);

  bool taken[kQuickPlaces + 1] = {};
  int32_t placed = 0;
  for (const int32_t i : order) {
    const int32_t horse = horses.GetInt(i, ROW_INDEX);
    const int32_t jockey = jockeys.GetInt(i, ROW_INDEX);
    const float h = PlaceChance(s, HorseLevel(s, horse) - raceLevel);
    const float suit =
        1.0f + (s.Col(GameColumn::Chevaux_Pref_eDistance).GetInt(horse, ROW_KEY) == distance ? 1.0f : 0.0f) +
        (s.Col(GameColumn::Chevaux_Pref_eSurface).GetInt(horse, ROW_KEY) == surface ? 1.0f : 0.0f) +
        (s.Col(GameColumn::Chevaux_PrefCorde).GetInt(horse, ROW_KEY) == rail ? 1.0f : 0.0f) -
        0.01f * std::fabs(s.Col(GameColumn::Chevaux_SensibLourdeur).GetFloat(horse, ROW_KEY) -
                          static_cast<float>(heaviness)) +
        0.02f * s.Col(GameColumn::Jockeys_Experience).GetFloat(jockey, ROW_KEY);
    const float temper = std::fabs(s.Col(GameColumn::Chevaux_Comportement).GetFloat(horse, ROW_KEY) -
                                   s.Col(GameColumn::Jockeys_Comportement).GetFloat(jockey, ROW_KEY));
    const float e = ((100.0f - temper) * 0.03f + suit) * 0.01f;

    // Chances of places 1 to 7, the best for the first place when the horse
    // suits the race, summed into thresholds.
    float thresholds[kQuickPlaces];
    float sum = 0.0f;
    for (int32_t j = 0; j < kQuickPlaces; ++j) {
      const float n = static_cast<float>(3 - j);
      sum += std::max(h / 7.0f + n / 3.0f * e, 0.01f);
      thresholds[j] = sum;
    }
    float f = sim::Fraction();
    if (f < thresholds[kQuickPlaces - 1]) {
      int32_t p = PlaceAt(thresholds, f);
      // A place already given is drawn again within the places' chances;
      // once all seven are given the runner goes without.
      for (int32_t tries = 0; taken[p]; ++tries) {
        if (placed == kQuickPlaces || tries == kMaxRedraws) {
          p = 0;
          break;
        }
        f = sim::Fraction() * thresholds[kQuickPlaces - 1];
        p = PlaceAt(thresholds, f);
      }
      if (p > 0) {
        place.SetInt(i, ROW_INDEX, p);
        taken[p] = true;
        ++placed;
      }
    }
    UpdateTrackRecord(s, hippodrome, ComputeKmTime(s, horse, raceType));
  }
}

int32_t QuickPlaceCounted(Join& place, int32_t n, int32_t index) {
  const int32_t own = place.GetInt(index, ROW_INDEX);
  if (own > 0) return own;
  int32_t last = 0;
  for (int32_t i = 0; i < n; ++i) last = std::max(last, place.GetInt(i, ROW_INDEX));
  return last + 1;
}

void WriteQuickLastRace(ZDServer& server) {
  ZDServer& s = server;
  s.FilterEntries(s.CurrentRaceId());
  Join& place = s.Col(GameColumn::CurrentRace_Inscriptions_Classement);
  Join& horses = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval);
  const int32_t n = place.GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t horse = horses.GetInt(i, ROW_INDEX);
    s.Col(GameColumn::Chevaux_PlaceDerniereCourse).SetInt(horse, ROW_KEY, QuickPlaceCounted(place, n, i));
    s.Col(GameColumn::Chevaux_NbChevauxDerniereCourse).SetInt(horse, ROW_KEY, n);
  }
}

int32_t JockeyComment(ZDServer& server) {
  ZDServer& s = server;
  s.FilterEntries(s.CurrentRaceId());
  Join& player = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  Join& result = s.Col(GameColumn::CurrentRace_Inscriptions_Resultat_Course);
  Join& comment1 = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDformatedCommentaire1);
  Join& comment2 = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDformatedCommentaire2);
  const int32_t entries = player.GetNumRows();
  for (int32_t i = 0; i < entries; ++i) {
    if (player.GetInt(i, ROW_INDEX) != 0) {
      const int32_t o1 = s.Col(GameColumn::CurrentRace_Inscriptions_Place1).GetInt(i, ROW_INDEX);
      const int32_t o2 = s.Col(GameColumn::CurrentRace_Inscriptions_Place2).GetInt(i, ROW_INDEX);
      const int32_t o3 = s.Col(GameColumn::CurrentRace_Inscriptions_Place3).GetInt(i, ROW_INDEX);
      if (result.GetInt(i, ROW_INDEX) == kResultByScript) {
        s.FilterJockeyComments(o3 != 0 ? 0 : o1, 0, o3, kResultByScript);
        if (const int32_t text = RandomComment(s)) comment1.SetInt(i, ROW_INDEX, text);
      } else {
        const int32_t placeNow = s.Col(GameColumn::CurrentRace_Inscriptions_Classement).GetInt(i, ROW_INDEX);
        const int32_t d = placeNow == 1 ? kResultWon : (placeNow >= 2 && placeNow <= 6 ? kResultPlaced : kResultBeyond);
        result.SetInt(i, ROW_INDEX, d);
        s.FilterJockeyComments(o1, o2, kAnyOrder, d);
        if (const int32_t text = RandomComment(s)) comment1.SetInt(i, ROW_INDEX, text);
        s.FilterJockeyComments(0, 0, o3, d);
        if (const int32_t text = RandomComment(s)) comment2.SetInt(i, ROW_INDEX, text);
      }
    }
    Join& horseTemper = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_Comportement);
    Join& jockeyTemper = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey_Jockeys_Comportement);
    const float difference = horseTemper.GetFloat(i, ROW_INDEX) - jockeyTemper.GetFloat(i, ROW_INDEX);
    s.Col(GameColumn::CurrentRace_Inscriptions_DifferenceComportement).SetFloat(i, ROW_INDEX, std::fabs(difference));
  }
  return entries;
}

void UpdateTrackRecord(ZDServer& server, int32_t hippodromeKey, float time) {
  Join& record = server.Col(GameColumn::Hippodromes_Record);
  if (record.GetFloat(hippodromeKey, ROW_KEY) > time) record.SetFloat(hippodromeKey, ROW_KEY, time);
}
