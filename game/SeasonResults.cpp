/*
 * Season bookkeeping of a career: annual gains rebuilt from the calendar's place columns, the Top
 * 10 of horses, jockeys and stables with news of newcomers, the jockeys' renown, experience and
 * salaries, the computer stables' renown, and the player's renown with its objective unlocks.
 * SeasonRankings ranks the annual gains that RecomputeAnnualGains writes. Most steps choose their
 * rows through the server's filters (horses, staff, calendar) and read them back with
 * stable::VisibleKeys, so each step sets the filter it needs first. Ecurie_fScoreTemp is a scratch
 * column shared by the computer stables' ranking and UpdateRenown, each writing it before reading
 * it.
 */
#include "game/SeasonResults.h"

#include <cmath>

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/TableBase.h"
#include "game/GameMessages.h"
#include "game/OwnerPlanning.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"
#include "script/ScriptArgList.h"

using stable::Ranked;

namespace {

// The paid places, as in the calendar's six result columns.
constexpr int32_t kPlaces = 6;
constexpr int32_t kTopTen = 10;
// Calendar event type of a race.
constexpr int32_t kRaceEvent = 2;
// Race level that the season's horse ranking is filtered to.
constexpr int32_t kTopLevel = 5;
// Text of the news item that announces a ranking place.
constexpr int32_t kRankingNewsText = 176;
constexpr int32_t kObjectiveText = 310;

// Calendar columns of places 1 to 6, indexed by place - 1; the horse, jockey and stable of one
// place share an index.
constexpr GameColumn kPlaceHorse[kPlaces] = {
    GameColumn::Planning_Annee_fkIDChev_1, GameColumn::Planning_Annee_fkIDChev_2,
    GameColumn::Planning_Annee_fkIDChev_3, GameColumn::Planning_Annee_fkIDChev_4,
    GameColumn::Planning_Annee_fkIDChev_5, GameColumn::Planning_Annee_fkIDChev_6};
constexpr GameColumn kPlaceJockey[kPlaces] = {
    GameColumn::Planning_Annee_fkIDJockey_1, GameColumn::Planning_Annee_fkIDJockey_2,
    GameColumn::Planning_Annee_fkIDJockey_3, GameColumn::Planning_Annee_fkIDJockey_4,
    GameColumn::Planning_Annee_fkIDJockey_5, GameColumn::Planning_Annee_fkIDJockey_6};
constexpr GameColumn kPlaceStable[kPlaces] = {
    GameColumn::Planning_Annee_fkIDEcurie_1, GameColumn::Planning_Annee_fkIDEcurie_2,
    GameColumn::Planning_Annee_fkIDEcurie_3, GameColumn::Planning_Annee_fkIDEcurie_4,
    GameColumn::Planning_Annee_fkIDEcurie_5, GameColumn::Planning_Annee_fkIDEcurie_6};

// Adds through stable::AddMoney onto the value at the row key and writes it back.
void AddToInt(Join& join, int32_t key, int64_t amount) {
  join.SetInt(key, ROW_KEY, stable::AddMoney(join.GetInt(key, ROW_KEY), amount));
}

// Sets the column to 0 on every row that the key column's current subset shows.
void ZeroEvery(ZDServer& server, GameColumn keyColumn, GameColumn column) {
  Join& join = server.Col(column);
  for (int32_t key : stable::VisibleKeys(server, keyColumn)) join.SetInt(key, ROW_KEY, 0);
}

// The horses of the current horse filter.
std::vector<int32_t> FilteredHorses(ZDServer& server) {
  // Gives the horses the last FilterHorses call left visible, so callers reset and set the filter
  // before.
  return stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
}

// 49 x i / (n - 1): the share of a position among n. With one entity there is
// no spread, and the single position gets the lowest share.
double Spread(size_t i, size_t n) { return n > 1 ? 49.0 * static_cast<double>(i) / static_cast<double>(n - 1) : 0.0; }

// One Top 10 category: its ranking, where its Top 10 is stored and how its members are named in
// the news.
struct Category {
  std::vector<Ranked> ranking;  // by annual gains, descending
  GameColumn topColumn;         // its "Top10" column
  GameColumn nameColumn;        // the entity's name
  int32_t kind;                 // what is ranked, for its news (RankingKind)
};

// Jockeys' renown, experience and salaries from their gains.
void RankJockeys(ZDServer& server, const std::vector<int32_t>& jockeys) {
  Join& gains = server.Col(GameColumn::Jockeys_Gains);
  Join& year = server.Col(GameColumn::Jockeys_GainsAnnee);
  Join& renown = server.Col(GameColumn::Jockeys_Renom);
  Join& experience = server.Col(GameColumn::Jockeys_Experience);

  // The largest career-plus-annual total sets the renown scale: with totals 200 and 50, renown
  // becomes 99 and 24.75.
  double largest = 0.0;
  for (int32_t key : jockeys) {
    const double total = static_cast<double>(gains.GetInt(key, ROW_KEY)) + year.GetInt(key, ROW_KEY);
    if (total > largest) largest = total;
  }
  // A largest of 0 counts as 1, so nobody is divided by zero.
  const double scale = largest != 0.0 ? largest : 1.0;
  for (int32_t key : jockeys) {
    const double total = static_cast<double>(gains.GetInt(key, ROW_KEY)) + year.GetInt(key, ROW_KEY);
    renown.SetFloat(key, ROW_KEY, static_cast<float>(total * 99.0 / scale));
  }

  // Experience is measured on career gains only, against the best earner: gains of 300 against a
  // best of 600 give 49.5.
  std::vector<Ranked> byGains = stable::RankBy(server, jockeys, GameColumn::Jockeys_Gains);
  stable::SortRanked(byGains, true);
  if (byGains.empty()) return;
  // The best earner is the reference; with no gains at all everyone gets 0.
  const double best = byGains.front().value > 0.0 ? byGains.front().value : 1.0;
  for (const Ranked& r : byGains) experience.SetFloat(r.key, ROW_KEY, static_cast<float>(99.0 * r.value / best));
  Join& salary = server.Col(GameColumn::Jockeys_Salaire);
  for (size_t i = 1; i < byGains.size(); ++i) {
    const int32_t key = byGains[i].key;
    salary.SetInt(key, ROW_KEY, SalaryFor(renown.GetFloat(key, ROW_KEY), experience.GetFloat(key, ROW_KEY)));
  }
}

// The computer stables' renown, 2 to 100, from their annual and total gains.
void RankComputerStables(ZDServer& server, const std::vector<int32_t>& stables) {
  // Annual gains in ascending order give each computer stable 1 + Spread in fScoreTemp: among five
  // stables, index 2 gets 1 + 24.5 = 25.5; the player's stable gets nothing written.
  Join& score = server.Col(GameColumn::Ecurie_fScoreTemp);
  std::vector<Ranked> byYear = stable::RankBy(server, stables, GameColumn::Ecurie_GainsAnnee);
  stable::SortRanked(byYear, false);
  const size_t n = byYear.size();
  for (size_t i = 0; i < n; ++i) {
    if (byYear[i].key == stable::kHumanPlayer) continue;
    score.SetFloat(byYear[i].key, ROW_KEY, static_cast<float>(Spread(i, n) + 1.0));
  }
  // Total gains add a second spread and 1, so renown runs from 2 (last in both) to 100 (first in
  // both, 50 + 50), rounded.
  std::vector<Ranked> byTotal = stable::RankBy(server, stables, GameColumn::Ecurie_GainsTotaux);
  stable::SortRanked(byTotal, false);
  Join& renown = server.Col(GameColumn::Ecurie_Renom);
  for (size_t i = 0; i < n; ++i) {
    const int32_t key = byTotal[i].key;
    if (key == stable::kHumanPlayer) continue;
    renown.SetInt(key, ROW_KEY, sim::RoundToInt(score.GetFloat(key, ROW_KEY) + Spread(i, n) + 1.0));
  }
}

}  // namespace

// The two values are summed and scaled by 0.005, cubed and given a random factor in [0.9, 1.1],
// then rounded to tens. With both at 99 and a factor of 1: 0.99 cubed is about 0.970, 75 + 10025 x
// 0.970 is about 9802, giving 9800; with both at 0, 7.5 rounds to 8, giving 80.
int32_t SalaryFor(float a, float b) {
  const double skill = (static_cast<double>(a) + b) * 0.005;
  const double u = sim::Uniform(0.9f, 1.1f);
  return sim::RoundToInt(10.0 * std::round(0.1 * u * (75.0 + 10025.0 * skill * skill * skill)));
}

void RecomputeAnnualGains(ZDServer& server) {
  // Annual gains are zeroed, then rebuilt from the calendar, not added onto last year's values.
  ZeroEvery(server, GameColumn::Ecurie_Ecurie_ID, GameColumn::Ecurie_GainsAnnee);
  ZeroEvery(server, GameColumn::Jockeys_Jockeys_ID, GameColumn::Jockeys_GainsAnnee);
  // The horse filter is reset before filtering, so no earlier condition narrows which horses are
  // zeroed.
  server.ResetHorseFilter();
  server.FilterHorses();
  Join& horseYear = server.Col(GameColumn::Chevaux_GainsAnnee);
  for (int32_t key : FilteredHorses(server)) horseYear.SetInt(key, ROW_KEY, 0);

  constexpr int32_t kAny = ZDServer::kNoCondition;
  // Only race events of the calendar, every other condition open.
  server.FilterCalendar(kRaceEvent, kAny, kAny, kAny, kAny);
  Join& jockeyYear = server.Col(GameColumn::Jockeys_GainsAnnee);
  Join& stableYear = server.Col(GameColumn::Ecurie_GainsAnnee);
  Join& prize = server.Col(GameColumn::Planning_Annee_Crs_Gain);
  for (int32_t race : stable::VisibleKeys(server, GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID)) {
    const int32_t gain = prize.GetInt(race, ROW_KEY);
    for (int32_t j = 0; j < kPlaces; ++j) {
      // Each place's share is rounded in double: a 10000 prize with share 0.12 gives 1200 at place
      // 3.
      const int32_t share = sim::RoundToInt(static_cast<double>(server.PrizeShare(j)) * gain);
      Join& horseColumn = server.Col(kPlaceHorse[j]);
      const int32_t horse = horseColumn.GetInt(race, ROW_KEY);
      // A horse or jockey whose row no longer exists is struck from the place column instead of
      // being paid, so the calendar keeps only keys that exist.
      if (horse != 0) {
        if (stable::RowExists(server, GameColumn::Chevaux_Cheval_ID, horse))
          AddToInt(horseYear, horse, share);
        else
          horseColumn.SetInt(race, ROW_KEY, 0);
      }
      Join& jockeyColumn = server.Col(kPlaceJockey[j]);
      const int32_t jockey = jockeyColumn.GetInt(race, ROW_KEY);
      if (jockey != 0) {
        if (stable::RowExists(server, GameColumn::Jockeys_Jockeys_ID, jockey))
          AddToInt(jockeyYear, jockey, share);
        else
          jockeyColumn.SetInt(race, ROW_KEY, 0);
      }
      // The stable is credited whenever its place column is not 0.
      const int32_t owner = server.Col(kPlaceStable[j]).GetInt(race, ROW_KEY);
      if (owner != 0) AddToInt(stableYear, owner, share);
    }
  }
}

void SeasonRankings(ZDServer& server, int32_t news) {
  server.ResetHorseFilter();
  // Horses are ranked only among those the filter shows at race level 5; jockeys and stables among
  // all visible ones.
  server.horseFilter.raceLevel = kTopLevel;
  server.FilterHorses();
  const std::vector<int32_t> jockeys = stable::VisibleKeys(server, GameColumn::Jockeys_Jockeys_ID);
  const std::vector<int32_t> stables = stable::VisibleKeys(server, GameColumn::Ecurie_Ecurie_ID);

  Category categories[3] = {
      {stable::RankBy(server, FilteredHorses(server), GameColumn::Chevaux_GainsAnnee), GameColumn::Top10_fkIDCheval,
       GameColumn::Chevaux_Nom, kRankedHorses},
      {stable::RankBy(server, jockeys, GameColumn::Jockeys_GainsAnnee), GameColumn::Top10_fkIDJockey,
       GameColumn::Jockeys_Nom, kRankedJockeys},
      {stable::RankBy(server, stables, GameColumn::Ecurie_GainsAnnee), GameColumn::Top10_fkIDEcurie,
       GameColumn::Ecurie_Nom, kRankedStables},
  };
  // Each ranking is sorted by annual gains, highest first.
  for (Category& c : categories) stable::SortRanked(c.ranking, true);

  if (news != 0) {
    // Announce whoever stands at place r now and stood nowhere in the first r
    // places of the previous ranking: newcomers and climbers.
    for (int32_t r = 1; r <= kTopTen; ++r) {
      for (Category& c : categories) {
        if (static_cast<size_t>(r) > c.ranking.size()) continue;
        const int32_t key = c.ranking[static_cast<size_t>(r - 1)].key;
        Join& previous = server.Col(c.topColumn);
        bool known = false;
        // A horse now 3rd that stood 2nd before is not announced; one now 2nd that stood 3rd is,
        // being absent from the first two previous rows.
        for (int32_t row = 0; row < r && !known; ++row) known = previous.GetInt(row, ROW_INDEX) == key;
        if (known) continue;
        // A news item that could not be added (negative row) is skipped; the others still go out.
        const int32_t item = AddNews(server, 0, kRankingNewsText);
        if (item < 0) continue;
        server.Col(GameColumn::News_DataString1)
            .SetString(item, ROW_INDEX, server.Col(c.nameColumn).GetString(key, ROW_KEY));
        server.Col(GameColumn::News_DataInt1).SetInt(item, ROW_INDEX, r);
        server.Col(GameColumn::News_DataInt2).SetInt(item, ROW_INDEX, c.kind);
      }
    }
  }
  // The Top 10 is overwritten only after the news loop, which reads the previous one from these
  // columns; places beyond a ranking's size get 0.
  for (Category& c : categories) {
    Join& top = server.Col(c.topColumn);
    for (int32_t row = 0; row < kTopTen; ++row) {
      const bool ranked = static_cast<size_t>(row) < c.ranking.size();
      top.SetInt(row, ROW_INDEX, ranked ? c.ranking[static_cast<size_t>(row)].key : 0);
    }
  }

  // Jockeys and stables are ranked after the Top 10, over the same visible keys.
  RankJockeys(server, jockeys);
  RankComputerStables(server, stables);
}

void UpdateRenown(ZDServer& server) {
  constexpr int32_t kPlayerStable = stable::kHumanPlayer;
  double s = 0.0;

  // Buildings: each built slot gives its renown bonus, a little more in a
  // natural setting; a slot the owner looks after himself is worth 3 points.
  const int32_t place = server.Col(GameColumn::Joueurs_fkIDLieu).GetInt(stable::kHumanPlayer, ROW_KEY);
  // A natural setting (EnvNat 2) raises every building bonus by a tenth.
  const double f = server.Col(GameColumn::Lieux_EnvNat).GetInt(place, ROW_KEY) == 2 ? 1.1 : 1.0;
  Join& built = server.Col(GameColumn::Batiments_fkIDBatiment);
  Join& bonus = server.Col(GameColumn::Batiments_DB_BonusRenom);
  for (int32_t slot : stable::VisibleKeys(server, GameColumn::Batiments_Batiments_ID)) {
    const int32_t building = built.GetInt(slot, ROW_KEY);
    if (building == 0) continue;
    const double b = bonus.GetFloat(building, ROW_KEY);
    s += f * b;
    // Adding 3 - b on top of f x b makes an owner-managed slot 3 points plus the natural tenth: a
    // bonus of 5 at 1.1 gives 5.5 - 2 = 3.5.
    if (IsOwnerManaged(server, kOwnerBuildings, slot) != 0) s += 3.0 - b;
  }

  // Staff: a tenth of their mean morale.
  server.FilterStaff(stable::kHumanPlayer);
  const std::vector<int32_t> staff = stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID);
  // With morales averaging 60 this adds 6; with no staff nothing is added and nothing divided by
  // zero.
  if (!staff.empty()) {
    double total = 0.0;
    Join& moral = server.Col(GameColumn::Personnel_Int_Moral);
    for (int32_t key : staff) total += moral.GetFloat(key, ROW_KEY);
    s += 0.1 * total / static_cast<double>(staff.size());
  }

  // One point per boarder.
  server.ResetHorseFilter();
  // Boarders of the player's stable only.
  server.horseFilter.stable = kPlayerStable;
  server.horseFilter.boarding = 1;
  server.FilterHorses();
  s += static_cast<double>(FilteredHorses(server).size());

  // Standing among the stables: the value ranks of their horses, and their
  // annual gains.
  const std::vector<int32_t> stables = stable::VisibleKeys(server, GameColumn::Ecurie_Ecurie_ID);
  Join& score = server.Col(GameColumn::Ecurie_fScoreTemp);
  // Every visible stable's score is zeroed first, as the computer stables' ranking leaves its own
  // values there.
  for (int32_t key : stables) score.SetFloat(key, ROW_KEY, 0.0f);
  server.ResetHorseFilter();
  server.FilterHorses();
  std::vector<Ranked> byValue = stable::RankBy(server, FilteredHorses(server), GameColumn::Chevaux_ValeurPrix);
  stable::SortRanked(byValue, false);
  Join& owner = server.Col(GameColumn::Chevaux_fkIDEcurie);
  // In ascending value order the i-th horse adds i to its owner's score, so dearer horses count
  // more: a stable owning the horses at indices 3 and 7 scores 10.
  for (size_t i = 0; i < byValue.size(); ++i) {
    const int32_t horseStable = owner.GetInt(byValue[i].key, ROW_KEY);
    score.SetFloat(horseStable, ROW_KEY, score.GetFloat(horseStable, ROW_KEY) + static_cast<float>(i));
  }
  const double n = static_cast<double>(stables.size());
  if (n > 0) {
    std::vector<Ranked> byScore = stable::RankBy(server, stables, GameColumn::Ecurie_fScoreTemp);
    stable::SortRanked(byScore, false);
    std::vector<Ranked> byYear = stable::RankBy(server, stables, GameColumn::Ecurie_GainsAnnee);
    stable::SortRanked(byYear, false);
    const int32_t scorePosition = stable::PositionOf(byScore, kPlayerStable);
    const int32_t yearPosition = stable::PositionOf(byYear, kPlayerStable);
    // Each standing adds 25 x (position + 1) / n with positions in ascending order: among 10
    // stables the top one gets 25 and the lowest 2.5, at most 50 for both.
    if (scorePosition >= 0) s += 25.0 * (scorePosition + 1) / n;
    if (yearPosition >= 0) s += 25.0 * (yearPosition + 1) / n;
  }

  // The float renown goes to the player and its rounding to his stable; at 90 or more both
  // objectives are checked.
  server.Col(GameColumn::Joueurs_Renom).SetFloat(stable::kHumanPlayer, ROW_KEY, static_cast<float>(s));
  server.Col(GameColumn::Ecurie_Renom).SetInt(kPlayerStable, ROW_KEY, sim::RoundToInt(s));
  if (s >= 70.0) CheckObjectives(server, kObjectiveRenown70);
  if (s >= 90.0) CheckObjectives(server, kObjectiveRenown90);
}

void CheckObjectives(ZDServer& server, int32_t objective) {
  // Objectives count only at difficulty 1 or 2; any other ends here.
  const int32_t difficulty = server.Col(GameColumn::GameInfo_Difficulty).GetInt(0, ROW_INDEX);
  if (difficulty != 1 && difficulty != 2) return;
  // An objective the database does not list has nothing to unlock.
  Join& objectives = server.Col(GameColumn::Objectifs_fkIDCheval);
  TableBase* table = objectives.GetFirstTable();
  if (objective <= 0 || table == nullptr || table->ConvertRow(objective, ROW_KEY, ROW_INDEX) < 0) return;
  const GameColumn reached =
      difficulty == 2 ? GameColumn::Objectifs_bReachedNormal_Cheval : GameColumn::Objectifs_bReachedNormal_Jockey;
  // An objective already marked reached for this difficulty posts nothing.
  if (server.Col(reached).GetInt(objective, ROW_KEY) != 0) return;

  // The information comes first, so that the script that hears of the
  // objective finds it and can name the objective there.
  const int32_t row = AddInformation(server, kInfoObjective, kObjectiveText);
  if (row >= 0) {
    // The name is the objective's horse at difficulty 2 and its jockey at difficulty 1.
    const char* name =
        difficulty == 2
            ? server.Col(GameColumn::Chevaux_Nom).GetString(objectives.GetInt(objective, ROW_KEY), ROW_KEY)
            : server.Col(GameColumn::Jockeys_Nom)
                  .GetString(server.Col(GameColumn::Objectifs_fkIDJockey).GetInt(objective, ROW_KEY), ROW_KEY);
    server.Col(GameColumn::Informations_DataString1).SetString(row, ROW_INDEX, name);
  }

  // The notice carries "UnlockMulti" and the objective's key, and is posted even when the
  // information row could not be added.
  ScriptArgList notice;
  notice.At(0)->SetString("UnlockMulti");
  notice.At(1)->SetInt(objective);
  notice.SetCount(2);
  server.PostNotice(notice);
}
