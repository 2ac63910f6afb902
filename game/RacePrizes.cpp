// Prize money and results of the current race.
#include "game/RacePrizes.h"

#include <algorithm>

#include "game/RaceEntries.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// Paid places 1 to 6 index kPlaces and PrizeShare as place - 1.
constexpr int32_t kPaidPlaces = 6;

// Per place 1 to 6: the horse's count of that place and the calendar's
// result columns.
struct PlaceColumns {
  GameColumn count;
  GameColumn horse;
  GameColumn stable;
  GameColumn jockey;
};

// One row per paid place, in place order, so kPlaces[q - 1] holds place q's columns.
const PlaceColumns kPlaces[kPaidPlaces] = {
    {GameColumn::Chevaux_NbrPremier, GameColumn::Planning_Annee_fkIDChev_1, GameColumn::Planning_Annee_fkIDEcurie_1,
     GameColumn::Planning_Annee_fkIDJockey_1},
    {GameColumn::Chevaux_NbrDeuxieme, GameColumn::Planning_Annee_fkIDChev_2, GameColumn::Planning_Annee_fkIDEcurie_2,
     GameColumn::Planning_Annee_fkIDJockey_2},
    {GameColumn::Chevaux_NbrTroisieme, GameColumn::Planning_Annee_fkIDChev_3,
     GameColumn::Planning_Annee_fkIDEcurie_3, GameColumn::Planning_Annee_fkIDJockey_3},
    {GameColumn::Chevaux_NbrQuatrieme, GameColumn::Planning_Annee_fkIDChev_4,
     GameColumn::Planning_Annee_fkIDEcurie_4, GameColumn::Planning_Annee_fkIDJockey_4},
    {GameColumn::Chevaux_NbrCinquieme, GameColumn::Planning_Annee_fkIDChev_5,
     GameColumn::Planning_Annee_fkIDEcurie_5, GameColumn::Planning_Annee_fkIDJockey_5},
    {GameColumn::Chevaux_NbrSixieme, GameColumn::Planning_Annee_fkIDChev_6, GameColumn::Planning_Annee_fkIDEcurie_6,
     GameColumn::Planning_Annee_fkIDJockey_6},
};

// Reads the row by key, adds through stable::AddMoney and writes it back; used for counts and
// money alike.
void AddToInt(Join& column, int32_t key, int64_t amount) {
  column.SetInt(key, ROW_KEY, stable::AddMoney(column.GetInt(key, ROW_KEY), amount));
}

}  // namespace

// Both must hold: a result code 3 with a real time does not count as disqualified here.
bool EntryDisqualified(ZDServer& server, int32_t row, int32_t mode) {
  return server.Col(GameColumn::CurrentRace_Inscriptions_Resultat_Course).GetInt(row, mode) == kResultDisqualified &&
         server.Col(GameColumn::CurrentRace_Inscriptions_Temps).GetFloat(row, mode) >= kNoTime;
}

void DistributePrizes(ZDServer& server) {
  ZDServer& s = server;
  const int32_t row = s.CurrentRaceRow();
  const int32_t runners = s.Col(GameColumn::CurrentRace_Desc_NbInsc).GetInt(row, ROW_KEY);
  const int32_t race = s.CurrentRaceId();
  const int32_t prize = s.Col(GameColumn::Planning_Annee_Crs_Gain).GetInt(race, ROW_KEY);
  // Narrows the entries' subset to this race; the index rows read below are its entries.
  s.FilterEntries(race);
  // All six place columns are cleared first, so a place nobody earns stays 0.
  for (const PlaceColumns& place : kPlaces) {
    s.Col(place.horse).SetInt(race, ROW_KEY, 0);
    s.Col(place.stable).SetInt(race, ROW_KEY, 0);
    s.Col(place.jockey).SetInt(race, ROW_KEY, 0);
  }

  Join& placeOf = s.Col(GameColumn::CurrentRace_Inscriptions_Classement);
  // Reads no more rows than the race counts or the subset holds: NbInsc 8 with 7 rows reads 7.
  const int32_t n = std::min(runners, placeOf.GetNumRows());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t q = placeOf.GetInt(i, ROW_INDEX);
    const int32_t horse = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval).GetInt(i, ROW_INDEX);
    const int32_t jockey = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey).GetInt(i, ROW_INDEX);
    const int32_t stableKey = s.Col(GameColumn::CurrentRace_Inscriptions_fkIDEcurie).GetInt(i, ROW_INDEX);
    const bool dummy = s.Col(GameColumn::CurrentRace_Inscriptions_bBidon).GetInt(i, ROW_INDEX) != 0;
    // Every runner, placed or not, is marked as having raced this week and gets one more race in
    // its record.
    s.Col(GameColumn::Chevaux_DernCrs_Sem).SetInt(horse, ROW_KEY, 0);
    AddToInt(s.Col(GameColumn::Chevaux_NbrdeCourses), horse, 1);
    // Unplaced runners (place 0 or beyond 6) and disqualified ones stop here, with only their race
    // counted.
    if (q < 1 || q > kPaidPlaces || EntryDisqualified(s, i, ROW_INDEX)) continue;
    const PlaceColumns& place = kPlaces[q - 1];
    AddToInt(s.Col(place.count), horse, 1);
    // The share is a 32-bit float, as the prize is computed in floats.
    const int32_t gain = sim::RoundToInt(static_cast<float>(prize) * s.PrizeShare(q - 1));
    AddToInt(s.Col(GameColumn::Chevaux_Gains), horse, gain);
    AddToInt(s.Col(GameColumn::Jockeys_Gains), jockey, gain);
    if (!dummy && stableKey != 0) AddToInt(s.Col(GameColumn::Ecurie_GainsTotaux), stableKey, gain);
    s.Col(GameColumn::CurrentRace_Inscriptions_Gains).SetInt(i, ROW_INDEX, gain);
    s.Col(place.horse).SetInt(race, ROW_KEY, dummy ? 0 : horse);
    s.Col(place.stable).SetInt(race, ROW_KEY, dummy ? 0 : stableKey);
    s.Col(place.jockey).SetInt(race, ROW_KEY, dummy ? 0 : jockey);
  }
  // Marks the current meeting row done once every entry is paid.
  s.Col(GameColumn::CurrentRace_Desc_bDone).SetInt(row, ROW_KEY, 1);
}
