// Odds, tips and the characteristic rankings of the current race.
#include "game/OddsAndTips.h"

#include <algorithm>
#include <vector>

#include "database/DatabaseObject.h"
#include "database/Table.h"
#include "game/QuickRace.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kSimulationRuns = 5;
// Runs 1 to 3 tip the first six, runs 4 and 5 the winner only.
constexpr int32_t kFullTipRuns = 3;
constexpr int32_t kFullTips = 6;
// Tip texts: formatted strings 199 to 231.
constexpr int32_t kFirstTipText = 199;
constexpr int32_t kTipTexts = 33;
constexpr int32_t kTargets = 3;
constexpr int32_t kCharacteristics = 5;

// Odds from an entry's share d (in percent of an even spread): 16 at 50,
// falling towards about 2 for the favourite and rising for the outsiders.
float OddsFromShare(float d) {
  if (d <= 50.0f) {
    const float x = (50.0f - d) * 0.088495575f;
    return 16.0f - x * x;
  }
  const float x = (d - 50.0f) * 0.125f;
  return 16.0f + x * x;
}

void AddTip(ZDServer& s, int32_t raceRow, int32_t entry, int32_t rank, int32_t tipster) {
  Join& type = s.Col(GameColumn::Pronostiques_Type);
  TableBase* tips = type.GetFirstTable();
  if (tips == nullptr) return;
  const int32_t row = tips->AddRow(0);
  if (row < 0) return;
  s.Col(GameColumn::Pronostiques_fkIDCurrentRace_Desc).SetInt(row, ROW_INDEX, raceRow);
  s.Col(GameColumn::Pronostiques_fkIDCurrentRace_Inscription).SetInt(row, ROW_INDEX, entry);
  s.Col(GameColumn::Pronostiques_Rang).SetInt(row, ROW_INDEX, rank);
  s.Col(GameColumn::Pronostiques_fkIDformated).SetInt(row, ROW_INDEX, kFirstTipText + sim::Draw() % kTipTexts);
  type.SetInt(row, ROW_INDEX, tipster);
}

// What a run of the race writes into its entries: the place, the time and
// the time per kilometre it finishes with, the pace-break mark, the race
// orders at the checkpoints, and the controller a second runner of one
// player loses. A pricing run records no result, so its entries get back
// what they held before the runs.
constexpr GameColumn kRunInts[] = {
    GameColumn::CurrentRace_Inscriptions_Classement, GameColumn::CurrentRace_Inscriptions_Resultat_Course,
    GameColumn::CurrentRace_Inscriptions_Place1,     GameColumn::CurrentRace_Inscriptions_Place2,
    GameColumn::CurrentRace_Inscriptions_Place3,     GameColumn::CurrentRace_Inscriptions_fkIDJoueur};
constexpr GameColumn kRunFloats[] = {GameColumn::CurrentRace_Inscriptions_Temps,
                                     GameColumn::CurrentRace_Inscriptions_AuKm};

class EntriesBeforeRuns {
public:
  // The race's entries (by key) as the runs find them.
  EntriesBeforeRuns(ZDServer& s, int32_t race) {
    s.FilterEntries(race);
    Join& id = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
    for (int32_t i = 0; i < id.GetNumRows(); ++i) {
      keys_.push_back(id.GetInt(i, ROW_INDEX));
      for (GameColumn c : kRunInts) ints_.push_back(s.Col(c).GetInt(i, ROW_INDEX));
      for (GameColumn c : kRunFloats) floats_.push_back(s.Col(c).GetFloat(i, ROW_INDEX));
    }
  }
  void Restore(ZDServer& s) const {
    size_t n = 0, f = 0;
    for (int32_t key : keys_) {
      for (GameColumn c : kRunInts) s.Col(c).SetInt(key, ROW_KEY, ints_[n++]);
      for (GameColumn c : kRunFloats) s.Col(c).SetFloat(key, ROW_KEY, floats_[f++]);
    }
  }

private:
  std::vector<int32_t> keys_;
  std::vector<int32_t> ints_;
  std::vector<float> floats_;
};

// Makes sure a list cell holds at least n elements (entries the scripts made
// may lack them).
void EnsureListSize(Join& list, int32_t row, int32_t mode, int32_t n) {
  if (list.GetListSize(row, mode) < n) list.SetListSize(row, mode, n);
}

}  // namespace

float BoundOdds(float odds) {
  if (!(odds >= kLeastOdds)) return kLeastOdds;  // NaN too
  return odds <= kMostOdds ? odds : kMostOdds;
}

void Reunions_CreeClassementsTuyaux(ZDServer& server, QuickSimulation& simulation) {
  ZDServer& s = server;
  if (Table* tips = stable::SourceTable(s, GameColumn::Pronostiques_Type)) tips->DeleteAllRows();
  if (DatabaseObject* game = stable::GameDatabaseObject(s)) game->Update();
  const int32_t raceRow = s.CurrentRaceRow();
  const int32_t race = s.CurrentRaceId();
  s.FilterEntries(race);
  Join& place = s.Col(GameColumn::CurrentRace_Inscriptions_Classement);
  Join& odds = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Finale);
  Join& id = s.Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  const int32_t runners = place.GetNumRows();
  const EntriesBeforeRuns before(s, race);
  // The sums start from nothing each time the race is priced: a race priced
  // again (the meeting screen prices it whenever it is shown) would
  // otherwise add the new places to the odds already made.
  for (int32_t i = 0; i < runners; ++i) odds.SetFloat(i, ROW_INDEX, 0.0f);

  // The mean place of five runs, each run's first places tipped.
  for (int32_t run = 1; run <= kSimulationRuns; ++run) {
    simulation.Run(s);
    s.FilterEntries(race);
    const int32_t n = place.GetNumRows();
    // A runner a quick result left without a place counts behind the last
    // place drawn, for its mean place and for the tips alike (the entries
    // get their own places back after the runs).
    std::vector<int32_t> counted(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) counted[static_cast<size_t>(i)] = QuickPlaceCounted(place, n, i);
    for (int32_t i = 0; i < n; ++i) place.SetInt(i, ROW_INDEX, counted[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < n; ++i) {
      float sum = odds.GetFloat(i, ROW_INDEX) + static_cast<float>(place.GetInt(i, ROW_INDEX));
      if (run == kSimulationRuns) sum *= 0.2f;
      odds.SetFloat(i, ROW_INDEX, sum);
    }
    stable::SortInRowOrder(place, 1);
    const int32_t tips = std::min(run <= kFullTipRuns ? kFullTips : 1, n);
    for (int32_t p = 0; p < tips; ++p) AddTip(s, raceRow, id.GetInt(p, ROW_SORTED), p + 1, run);
  }

  before.Restore(s);

  // Final odds from the mean places, the best mean place setting the scale.
  s.FilterEntries(race);
  const int32_t n = odds.GetNumRows();
  if (n == 0) return;
  stable::SortInRowOrder(odds, 1);
  const float best = odds.GetFloat(0, ROW_SORTED);
  const float b = 1.0f + sim::Fraction() / 2.0f - best;
  const float spread = static_cast<float>(runners) + b;
  // Mean places far above the field (only from a broken simulation) could
  // make the spread vanish; odds then stay the mean places.
  const float k = spread != 0.0f ? 1.0f / spread : 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float mean = odds.GetFloat(i, ROW_INDEX);
    const float d = k * (b + mean) * 100.0f;
    odds.SetFloat(i, ROW_INDEX, BoundOdds(spread != 0.0f ? OddsFromShare(d) : mean));
  }
}

void Reunions_CreeClassementsCaracs(ZDServer& server) {
  ZDServer& s = server;
  s.FilterEntries(s.CurrentRaceId());
  const GameColumn characteristics[kCharacteristics] = {
      GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_PuissanceCarac,
      GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_EnduranceActuelle,
      GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_Acceleration,
      GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_GainsAnnee,
      GameColumn::CurrentRace_Inscriptions_fkIDJockey_Jockeys_GainsAnnee,
  };
  Join& list = s.Col(GameColumn::CurrentRace_Inscriptions_Classements_Caracs_ilist);
  const int32_t n = list.GetNumRows();
  for (int32_t c = 0; c < kCharacteristics; ++c) {
    stable::SortInRowOrder(s.Col(characteristics[c]), -1);
    for (int32_t p = 0; p < n; ++p) {
      EnsureListSize(list, p, ROW_SORTED, kCharacteristics);
      list.SetListInt(p, ROW_SORTED, c, p + 1);
    }
  }
}

int32_t Reunions_InitialisationParis(ZDServer& server) {
  ZDServer& s = server;
  Join& odds = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Finale);
  Join& targets = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Temporaire_flist);
  for (int32_t i = 0; i < odds.GetNumRows(); ++i) {
    EnsureListSize(targets, i, ROW_INDEX, kTargets);
    const float first = odds.GetFloat(i, ROW_INDEX) * sim::Uniform(0.98f, 1.02f);
    const float second = first * sim::Uniform(0.9f, 1.1f);
    const float third = second * sim::Uniform(0.75f, 1.25f);
    targets.SetListFloat(i, ROW_INDEX, 0, first);
    targets.SetListFloat(i, ROW_INDEX, 1, second);
    targets.SetListFloat(i, ROW_INDEX, 2, third);
  }
  OddsDrift& drift = s.oddsDrift;
  drift.changeTimeCount = 0;
  for (int32_t t = sim::Draw() % 121 + 15; t <= 170 && drift.changeTimeCount < OddsDrift::kMaxChangeTimes;
       t += sim::Draw() % 121 + 15)
    drift.changeTimes[drift.changeTimeCount++] = t;
  drift.nextTime = drift.changeTimeCount - 1;
  return drift.nextTime;
}

void Reunions_ModifieCote(ZDServer& server, int32_t seconds) {
  ZDServer& s = server;
  OddsDrift& drift = s.oddsDrift;
  Join& pool = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_ParisMutuel);
  Join& bookmaker = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_ParisBookmaker);
  Join& targets = s.Col(GameColumn::CurrentRace_Inscriptions_Cote_Temporaire_flist);
  Join& variation = s.Col(GameColumn::CurrentRace_Inscriptions_Variation_CotePariMutuel);

  // The jumps to the next target narrow the drift again.
  if (seconds == 180 || seconds == 120 || seconds == 60) {
    drift.target = seconds == 180 ? 2 : (seconds == 120 ? 1 : 0);
    drift.factor = seconds == 60 ? 0.016f : 0.04f;
    drift.step = 5;
  }
  const bool bookmakersMove = seconds != 180 && seconds != 120 && seconds != 60 && seconds != 0 &&
                              drift.nextTime >= 0 && drift.nextTime < OddsDrift::kMaxChangeTimes &&
                              drift.changeTimes[drift.nextTime] > seconds - 10 &&
                              drift.changeTimes[drift.nextTime] <= seconds;
  const int32_t target = std::clamp(drift.target, 0, kTargets - 1);
  for (int32_t i = 0; i < pool.GetNumRows(); ++i) {
    const float old = pool.GetFloat(i, ROW_INDEX);
    float now = old;
    switch (seconds) {
      case 180:
        now = targets.GetListFloat(i, ROW_INDEX, 2) * sim::Uniform(0.75f, 1.25f);
        pool.SetFloat(i, ROW_INDEX, now);
        bookmaker.SetFloat(i, ROW_INDEX, now);
        break;
      case 120:
        now = targets.GetListFloat(i, ROW_INDEX, 2);
        pool.SetFloat(i, ROW_INDEX, now);
        break;
      case 60:
        now = targets.GetListFloat(i, ROW_INDEX, 1);
        pool.SetFloat(i, ROW_INDEX, now);
        break;
      case 0:
        break;
      default: {
        const float x = static_cast<float>(drift.step) * drift.factor;
        now = targets.GetListFloat(i, ROW_INDEX, target) * sim::Uniform(1.0f - x, 1.0f + x);
        pool.SetFloat(i, ROW_INDEX, now);
        if (bookmakersMove) bookmaker.SetFloat(i, ROW_INDEX, now);
        break;
      }
    }
    variation.SetInt(i, ROW_INDEX, now > old ? 1 : (now < old ? -1 : 0));
  }
  if (bookmakersMove) --drift.nextTime;
  --drift.step;
}
