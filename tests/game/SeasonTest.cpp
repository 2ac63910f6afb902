// Two seasons of a new career game from the sample new-game database, played
// as a player would: every week the races nobody watches run, the player
// answers the adverts it can afford, bids at the horse sales, puts a mare in
// foal once a year, and the week simulation runs; four times a year it
// watches a meeting (on the tests' small race world) and bets on it. After every week the world
// must still hold together:
// - the treasury changed by exactly the money booked on the budget lines
//   (income lines up, spending lines down, the week's running net) and the
//   stakes the player paid;
// - every bet was paid once;
// - no horse is without a stable, except the horses for sale and those a
//   boarding advert offers;
// - no computer bidder's budget fell below 0;
// - the week is 0 to 51 and the planning ring advanced by one;
// - money values are not negative and prices are multiples of 10;
// - every reference the server follows resolves.
// Every watched meeting enters each horse in one of its races at most, never
// a stand-in as a real runner, and its paid places name live horses (a
// stand-in's place names nobody).
// The same seed gives the same saved bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/Table.h"
#include "game/Auctions.h"
#include "game/BetSettlement.h"
#include "game/Breeding.h"
#include "game/Budget.h"
#include "game/Adverts.h"
#include "game/Buildings.h"
#include "game/NewGame.h"
#include "game/RaceEntries.h"
#include "game/WeekSimulation.h"
#include "platform/CrtRandom.h"
#include "tests/core/ScratchDir.h"
#include "tests/game/ForeignKeys.h"
#include "tests/game/GameServerFixture.h"
#include "tests/game/TestRaceWorld.h"

namespace {

constexpr GameColumn kIncomeLines[] = {GameColumn::Joueurs_Budget_Emprunt, GameColumn::Joueurs_Budget_VenteChevaux,
                                       GameColumn::Joueurs_Budget_GainCourse, GameColumn::Joueurs_Budget_GainPari};
constexpr GameColumn kSpendingLines[] = {GameColumn::Joueurs_Budget_FraisCourse, GameColumn::Joueurs_Budget_Achat};

// A career game made from the sample new-game database with a seed.
class Career {
public:
  explicit Career(uint32_t seed) {
    rig_ = std::make_unique<AppRig>();
    db_ = rig_->databases.CreateDatabase("New game");
    const std::string file = SourceRoot() + "/data/game/NewGame.bdb";
    ok_ = rig_->databases.AsDatabase(db_)->Load(file.c_str());
    server().SetGameDatabase(db_);
    platform::CrtSrand(seed);
    if (ok_) NewGameProc(server(), 0);
  }
  bool Ok() const { return ok_; }
  ZDServer& server() { return *rig_->server; }
  Database& db() { return *rig_->databases.AsDatabase(db_); }
  int32_t Int(const char* path, int32_t key) { return db().GetIntData(path, ROW_KEY, key); }
  int32_t Treasury() { return Int("Joueurs.Tresorerie", 1); }
  int32_t Booked() {
    int64_t sum = 0;
    for (GameColumn line : kIncomeLines) sum += server().Col(line).GetInt(1, ROW_KEY);
    for (GameColumn line : kSpendingLines) sum -= server().Col(line).GetInt(1, ROW_KEY);
    return static_cast<int32_t>(sum);
  }
  // Keys of the live rows of a table.
  std::vector<int32_t> Keys(const char* name) {
    std::vector<int32_t> keys;
    Table* t = db().GetDatabaseTableByName(name);
    for (int32_t r = 0; t != nullptr && r < t->GetNumRows(); ++r)
      if (!t->IsRowDeleted(r)) keys.push_back(t->RowToKey(r));
    return keys;
  }

  // One week as the player plays it; with meeting set, the player also
  // watches a meeting of the week and bets on its first race.
  void PlayWeek(bool meeting = false) {
    Ecurie_ClearBudget(server());
    const int32_t race = meeting ? RaceOfTheWeek() : 0;
    // The player's meeting is in the agenda: the races nobody watches leave
    // it alone.
    if (race != 0) AddAgendaEntry(race);
    Ecurie_SimuleCoursesNonJouees(server());
    if (race != 0) PlayMeeting(race);
    AnswerAdverts();
    RunSale();
    BreedOnce();
    Ecurie_NextWeek(server());
  }

  std::string SavedBytes(const ScratchDir& folder) {
    const std::string file = folder / "season.bdb";
    if (!db().Save(file.c_str(), 0)) return "";
    return ReadWholeFile(file);
  }

  int32_t stakes = 0;       // paid for bets this week
  int32_t betsSettled = 0;  // over the whole game
  int32_t meetings = 0;

private:
  int32_t RaceOfTheWeek() {
    const int32_t week = Int("GameInfo.CurrentWeek", 1);
    for (int32_t race : Keys("Planning_Annee"))
      if (Int("Planning_Annee.eEvenementType", race) == 2 && Int("Planning_Annee.Semaine", race) == week) return race;
    return 0;
  }
  void AddAgendaEntry(int32_t race) {
    Table* agenda = db().GetDatabaseTableByName("Agenda");
    const int32_t row = agenda->AddRow(0);
    ASSERT_GE(row, 0);
    const int32_t key = agenda->RowToKey(row);
    db().SetIntData("Agenda.eEvenementType", ROW_KEY, key, 3);
    db().SetIntData("Agenda.fkIDPlanningAnnee", ROW_KEY, key, race);
    db().SetIntData("Agenda.Semaine", ROW_KEY, key, Int("Planning_Annee.Semaine", race));
  }

  // The meeting of race is filled and played on the race server (a small
  // race world of the tests); two bets of the player on its first race are
  // paid once, by that race, whatever races follow.
  void PlayMeeting(int32_t race) {
    stakes = 0;
    ++meetings;
    const int32_t type = Int("Planning_Annee.eTypeCrs", race);
    Ecurie_CreeListeInscriptions(server(), Int("Planning_Annee.IndexReunion", race),
                                 Int("Planning_Annee.eGroupe", race), type == 1 || type == 2 ? 1 : 2, 1);
    const std::vector<int32_t> races = MeetingRaces();
    ExpectEachHorseEnteredOnce(races);
    Table* bets = db().GetDatabaseTableByName("Paris");
    for (int32_t type = 1; type <= 2; ++type) {
      const int32_t key = bets->RowToKey(bets->AddRow(0));
      db().SetIntData("Paris.fkIDJoueur", ROW_KEY, key, 1);
      db().SetIntData("Paris.Montant", ROW_KEY, key, 1000);
      db().SetIntData("Paris.Paris", ROW_KEY, key, kPoolBet);
      db().SetIntData("Paris.TypeParis", ROW_KEY, key, type);
      db().SetListSizeData("Paris.Numeros_ilist", ROW_KEY, key, 1);
      db().SetListIntData("Paris.Numeros_ilist", ROW_KEY, key, 0, type);
      AddToTreasury(server(), -1000, kNoBudgetLine, 1);
      stakes += 1000;
    }
    const int32_t staked = Int("Joueurs.Paris_Enjeux", 1);
    const int32_t booked = Int("Joueurs.Budget_GainPari", 1);
    TestRaceWorld::Reset();
    server().SetRaceWorldHooks(TestRaceWorld::Hooks());
    server().SetActorPorts(0, 0);
    server().SetCurrentRaceRow(1);
    server().PassRaces(3);
    EXPECT_GE(TestRaceWorld::Config().created, 2) << "a meeting of one race pays no bet twice";
    int64_t won = 0;
    for (int32_t bet : Keys("Paris")) {
      EXPECT_EQ(Int("Paris.bRegle", bet), 1);
      won += Int("Paris.Gains", bet);
      ++betsSettled;
    }
    EXPECT_EQ(Int("Joueurs.Paris_Enjeux", 1) - staked, stakes);
    EXPECT_EQ(Int("Joueurs.Budget_GainPari", 1) - booked, won);
    bets->DeleteAllRows();
    bets->DeleteNow();
    Ecurie_PurgeListeInscriptions(server());
    ExpectPlacesNameLiveHorses(races);
  }

  std::vector<int32_t> MeetingRaces() {
    std::vector<int32_t> races;
    for (int32_t row : Keys("CurrentRace_Desc"))
      if (Int("CurrentRace_Desc.fkIDCourse", row) != 0) races.push_back(Int("CurrentRace_Desc.fkIDCourse", row));
    return races;
  }

  // A horse runs one race of a meeting at most, and a stand-in only as the
  // stand-in it was made as.
  void ExpectEachHorseEnteredOnce(const std::vector<int32_t>& races) {
    std::map<int32_t, int32_t> entries;
    std::set<int32_t> standIns, realRunners;
    for (int32_t entry : Keys("CurrentRace_Inscriptions")) {
      const int32_t race = Int("CurrentRace_Inscriptions.fkIDCourse", entry);
      if (std::find(races.begin(), races.end(), race) == races.end()) continue;
      const int32_t horse = Int("CurrentRace_Inscriptions.fkIDCheval", entry);
      ++entries[horse];
      (Int("CurrentRace_Inscriptions.bBidon", entry) != 0 ? standIns : realRunners).insert(horse);
    }
    for (const auto& [horse, count] : entries) EXPECT_EQ(count, 1) << "horse " << horse << " runs " << count << " races";
    for (int32_t horse : standIns) EXPECT_EQ(realRunners.count(horse), 0u) << "stand-in " << horse << " runs for real";
  }

  // After the meeting's stand-ins are gone, each paid place of its races
  // names a live horse, or nobody at all (a stand-in's place).
  void ExpectPlacesNameLiveHorses(const std::vector<int32_t>& races) {
    Table* horses = db().GetDatabaseTableByName("Chevaux");
    for (int32_t race : races) {
      for (int32_t q = 1; q <= 6; ++q) {
        const std::string place = std::to_string(q);
        const int32_t horse = Int(("Planning_Annee.fkIDChev_" + place).c_str(), race);
        const int32_t stable = Int(("Planning_Annee.fkIDEcurie_" + place).c_str(), race);
        const int32_t jockey = Int(("Planning_Annee.fkIDJockey_" + place).c_str(), race);
        if (horse == 0) {
          EXPECT_EQ(stable, 0) << "race " << race << " place " << q << " names a stable but no horse";
          EXPECT_EQ(jockey, 0) << "race " << race << " place " << q << " names a jockey but no horse";
        } else {
          EXPECT_TRUE(horses->IsKey(horse)) << "race " << race << " place " << q << " names gone horse " << horse;
        }
      }
    }
  }

  // At most one advert of each kind, when the price leaves half the
  // treasury; staff only while the treasury is large.
  void AnswerAdverts() {
    bool staff = false, building = false, horse = false;
    for (int32_t key : Keys("Annonces")) {
      const int32_t kind = Int("Annonces.eType", key);
      const int32_t price = kind == 2 ? Int("Annonces.DataInt1", key) : (kind == 1 ? Int("Annonces.DataInt3", key) : 0);
      const bool affordable = static_cast<int64_t>(price) * 2 < Treasury();
      if (kind == 3 && !staff && Treasury() > 300000) {
        Ecurie_ReponseALAnnonce(server(), key);
        staff = true;
      } else if (kind == 2 && !building && affordable) {
        Ecurie_ReponseALAnnonce(server(), key);
        building = true;
      } else if (kind == 1 && !horse && affordable && Ecurie_GetPlacesDsBox(server()) > 0) {
        Ecurie_ReponseALAnnonce(server(), key);
        horse = true;
      }
    }
  }

  // A sale of the week: the computer bidders bid on each horse; the player
  // outbids once on the first horse and pays a horse it wins.
  void RunSale() {
    std::vector<int32_t> forSale;
    for (int32_t key : Keys("Chevaux"))
      if (Int("Chevaux.fkIDVente_Type", key) == 1) forSale.push_back(key);
    if (forSale.empty()) return;
    ++sales;
    InitEnchere(server());
    bool first = true;
    for (int32_t horse : forSale) {
      int32_t bid = InitEnchereMontant(server(), horse);
      GetPasFromMontant(server());
      for (int32_t elapsed = 0; elapsed < 10000; elapsed += 500) {
        bid = EnchereTempsEcoule(server(), 500);
        if (first && static_cast<int64_t>(bid) * 10 < Treasury()) {
          bid = Surenchere(server(), AuctionState::kPlayer);
          first = false;
        }
      }
      if (FinEnchere(server(), horse) == AuctionState::kPlayer)
        AddToTreasury(server(), -bid, GameColumn::Joueurs_Budget_Achat, 1);
    }
    FinCompleteEnchere(server());
    for (int32_t budget : server().auction.budgets) lowestBidderBudget = std::min(lowestBidderBudget, budget);
  }

  // Once a year a mare of the stable aged 4 or more goes to a top stallion.
  void BreedOnce() {
    const int32_t year = Int("GameInfo.CurrentYear", 1);
    if (year == foalYear_) return;
    const int32_t stable = Int("Joueurs.fkIDEcurie", 1);
    int32_t mare = 0;
    for (int32_t key : Keys("Chevaux"))
      if (Int("Chevaux.fkIDEcurie", key) == stable && Int("Chevaux.fkIDSexe", key) == 2 &&
          Int("Chevaux.Age", key) >= 4 && Int("Chevaux.bGrosse", key) == 0) {
        mare = key;
        break;
      }
    if (mare == 0) return;
    for (int32_t key : Keys("Chevaux"))
      if (Int("Chevaux.bTopEtalon", key) != 0 && Int("Chevaux.fkIDSexe", key) == 1 &&
          Int("Chevaux.fkIDRace", key) == Int("Chevaux.fkIDRace", mare)) {
        if (Ecurie_CreePoulain(server(), mare, key) > 0) ++foals;
        foalYear_ = year;
        return;
      }
  }

public:
  int32_t sales = 0;
  int32_t foals = 0;
  int32_t lowestBidderBudget = 0;

private:
  std::unique_ptr<AppRig> rig_;
  int32_t db_ = 0;
  bool ok_ = false;
  int32_t foalYear_ = -1;
};

class SeasonTest : public GameServerFixture {};

// What must hold after every week; each failure names the week.
void ExpectWorldHolds(Career& game, int32_t week, int32_t offset) {
  SCOPED_TRACE("week " + std::to_string(week));
  EXPECT_GE(game.Int("GameInfo.CurrentWeek", 1), 0);
  EXPECT_LE(game.Int("GameInfo.CurrentWeek", 1), 51);
  EXPECT_EQ(game.Int("GameInfo.OffsetPlanning", 1), offset);

  // Horses without a stable: only those for sale and those offered to board.
  std::vector<int32_t> boarders;
  for (int32_t advert : game.Keys("Annonces"))
    if (game.Int("Annonces.eType", advert) == 0) boarders.push_back(game.Int("Annonces.fkIDCheval", advert));
  int32_t stableless = 0, first = 0;
  for (int32_t horse : game.Keys("Chevaux")) {
    const int32_t value = game.Int("Chevaux.ValeurPrix", horse);
    EXPECT_GE(value, 0) << "horse " << horse;
    EXPECT_EQ(value % 10, 0) << "horse " << horse;
    EXPECT_GE(game.Int("Chevaux.Gains", horse), 0) << "horse " << horse;
    if (game.Int("Chevaux.fkIDEcurie", horse) != 0 || game.Int("Chevaux.fkIDVente_Type", horse) == 1) continue;
    if (std::find(boarders.begin(), boarders.end(), horse) != boarders.end()) continue;
    if (stableless++ == 0) first = horse;
  }
  EXPECT_EQ(stableless, 0) << "the first is horse " << first;

  for (int32_t race : game.Keys("Planning_Annee")) {
    const int32_t prize = game.Int("Planning_Annee.Crs_Gain", race);
    EXPECT_GE(prize, 0) << "race " << race;
    EXPECT_EQ(prize % 10, 0) << "race " << race;
  }
  for (GameColumn line : kIncomeLines) EXPECT_GE(game.server().Col(line).GetInt(1, ROW_KEY), 0);
  for (GameColumn line : kSpendingLines) EXPECT_GE(game.server().Col(line).GetInt(1, ROW_KEY), 0);
  EXPECT_GE(game.lowestBidderBudget, 0);
  for (const std::string& broken : gamecheck::BrokenForeignKeys(game.db(), false)) ADD_FAILURE() << broken;
}

TEST_F(SeasonTest, TwoSeasonsHoldTogetherWeekByWeek) {
  Career game(2003);
  ASSERT_TRUE(game.Ok());
  int32_t offset = game.Int("GameInfo.OffsetPlanning", 1);
  const int32_t startYear = game.Int("GameInfo.CurrentYear", 1);
  for (int32_t week = 0; week < 104; ++week) {
    const int32_t before = game.Treasury();
    // The player watches a meeting and bets four times a year.
    game.stakes = 0;
    game.PlayWeek(week % 13 == 5);
    // The week's running net came in at the week's end; everything else
    // was booked on its line as it happened (lines were cleared first),
    // but for the stakes of the bets.
    const int64_t expected = static_cast<int64_t>(before) + game.Booked() +
                             game.Int("Joueurs.BudgetCourant", 1) - game.stakes;
    EXPECT_EQ(game.Treasury(), expected) << "week " << week;
    offset = (offset + 1) % 70;
    ExpectWorldHolds(game, week, offset);
    if (HasFailure()) break;
  }
  EXPECT_EQ(game.Int("GameInfo.CurrentYear", 1), startYear + 2);
  EXPECT_GE(game.sales, 8);
  EXPECT_GE(game.meetings, 4);
  EXPECT_EQ(game.betsSettled, 2 * game.meetings);
}

// A meeting every week: each horse runs one of its races at most, no
// stand-in runs as a real runner, and no place names a horse that is gone.
TEST_F(SeasonTest, EachHorseRunsOnceAMeetingAndNoStandInForReal) {
  Career game(101);
  ASSERT_TRUE(game.Ok());
  for (int32_t week = 0; week < 4 && !HasFailure(); ++week) {
    SCOPED_TRACE("week " + std::to_string(week));
    game.PlayWeek(true);
  }
  EXPECT_EQ(game.meetings, 4);
}

// The same seed makes the same world and the same weeks, a watched meeting
// included, byte for byte.
TEST_F(SeasonTest, TheSameSeedGivesTheSameSavedBytes) {
  ScratchDir folder;
  std::string saved[2];
  for (std::string& bytes : saved) {
    Career game(77);
    ASSERT_TRUE(game.Ok());
    for (int32_t week = 0; week < 8; ++week) game.PlayWeek(week == 5);
    bytes = game.SavedBytes(folder);
  }
  ASSERT_FALSE(saved[0].empty());
  EXPECT_TRUE(saved[0] == saved[1]);
}

}  // namespace
