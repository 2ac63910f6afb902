// Settlement of the bets of a race: the payout of every bet type, the
// players' totals and treasuries, and the prizes of the players' horses.
// The race has eight runners; by start number their places and final odds
// are:
//   number  1    2    3    4    5    6     7     8
//   place   3    1    2    5    4    6     -     7
//   odds    4.0  2.0  3.0  8.0  6.0  10.0  20.0  15.0
#include <vector>

#include "game/BetSettlement.h"
#include "game/RaceEntries.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr int32_t kRace = 70;

class BetSettlementTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Add("Planning_Annee", kRace, {{"eEvenementType", kEventRace}});
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", kRace}});
    server().SetCurrentRaceRow(1);
    const int32_t places[8] = {3, 1, 2, 5, 4, 6, 0, 7};
    const float odds[8] = {4.0f, 2.0f, 3.0f, 8.0f, 6.0f, 10.0f, 20.0f, 15.0f};
    // Entries are added in an order other than the grid's.
    const int32_t order[8] = {5, 2, 8, 1, 7, 3, 6, 4};
    for (int32_t number : order) {
      const int32_t horse = 400 + number;
      Add("Chevaux", horse, {{"fkIDEcurie", 2}});
      const int32_t e = AddEntry(server(), kRace, horse, 1, 0);
      Set("CurrentRace_Inscriptions", e,
          {{"ClassementGrille", number}, {"Classement", places[number - 1]}, {"Cote_Finale", odds[number - 1]}});
      entryOf_[number] = e;
    }
    Empty("Paris");
  }

  // A bet of player on the horses by start number; bookmaker odds locked in
  // the order of the horses.
  int32_t AddBet(int32_t player, int32_t stake, int32_t kind, int32_t type, std::vector<int32_t> horses,
                 std::vector<float> bookmaker = {}) {
    const int32_t key = ++bets_;
    Add("Paris", key, {{"fkIDJoueur", player}, {"Montant", stake}, {"Paris", kind}, {"TypeParis", type}});
    db().SetListSizeData("Paris.Numeros_ilist", ROW_KEY, key, static_cast<int32_t>(horses.size()));
    for (size_t i = 0; i < horses.size(); ++i)
      db().SetListIntData("Paris.Numeros_ilist", ROW_KEY, key, static_cast<int32_t>(i), horses[i]);
    const char* columns[6] = {"Cote_Bookmaker",  "Cote_Bookmaker2", "Cote_Bookmaker3",
                              "Cote_Bookmaker4", "Cote_Bookmaker5", "Cote_Bookmaker6"};
    for (size_t i = 0; i < bookmaker.size(); ++i) Set("Paris", key, {{columns[i], bookmaker[i]}});
    return key;
  }

  int32_t entryOf_[9] = {};
  int32_t bets_ = 0;
};

constexpr int32_t kBook = 1;
constexpr int32_t kPool = kPoolBet;

TEST_F(BetSettlementTest, EveryBetTypePaysItsOdds) {
  const struct {
    int32_t kind, type;
    std::vector<int32_t> horses;
    std::vector<float> bookmaker;
    int32_t gains;  // stake 100, eight runners
  } cases[] = {
      {kBook, 1, {2}, {2.5f}, 300},                    // 100 (1 + 0.8 x 2.5)
      {kPool, 1, {2}, {2.5f}, 260},                    // the pool's 2.0, not the locked 2.5
      {kPool, 1, {3}, {}, 0},                          // second
      {kPool, 2, {1}, {}, 0},                          // third: a place bet pays nothing
      {kPool, 2, {3}, {}, 114},                        // 100 (1 + 0.00625 x 8 x 3), truncated
      {kPool, 3, {1}, {}, 108},                        // 100 (1 + 0.0027777778 x 8 x 4)
      {kPool, 3, {5}, {}, 0},                          // fourth
      {kPool, 4, {2, 3}, {}, 150},                     // 100 + 1.6 (2 + 3) x 800 / 128
      {kPool, 4, {2, 1}, {}, 0},                       // one of them third
      {kPool, 5, {3, 2}, {}, 128},                     // 100 (1 + 0.05 x 2) + 3 x 800 / 128
      {kPool, 5, {2, 3}, {}, 700},                     // 100 (3 + 2) + 2 x 100
      {kBook, 6, {2, 3}, {2.5f, 3.5f}, 1060},          // 100 + 1.6 (350 + 250)
      {kBook, 6, {3, 2}, {2.5f, 3.5f}, 0},             // the wrong way round
      {kPool, 7, {1, 2, 3}, {}, 160},                  // 100 + 2.4 x 800 x 9 / 288
      {kPool, 7, {1, 2, 5}, {}, 0},                    //
      {kPool, 8, {2, 3, 1}, {}, 2260},                 // 100 + 2.4 (300 + 200 + 400)
      {kPool, 8, {2, 1, 3}, {}, 0},                    //
      {kPool, 9, {2}, {}, 156},                        // 100 (1 + (1 + 8/128) x 2 x 0.26666668)
      {kPool, 9, {1}, {}, 110},                        // 100 (1 + 0.003125 x 8 x 4)
      {kPool, 9, {4}, {}, 0},                          //
      {kBook, 10, {2, 3, 1, 5, 4, 6}, {1, 1, 1, 1, 1, 1}, 1540},  // 100 + 2.4 x 100 x 6
      {kBook, 10, {2, 3, 1, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, 0},
      {kPool, 11, {2}, {}, 0},                         // no such type
      {kPool, 1, {9}, {}, 0},                          // no such start number
      {kPool, 1, {0}, {}, 0},
      {kPool, 4, {2}, {}, 0},                          // the second horse missing
  };
  for (const auto& c : cases) AddBet(1, 100, c.kind, c.type, c.horses, c.bookmaker);
  EXPECT_EQ(Reunions_CalculeGains(server()), 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int32_t key = static_cast<int32_t>(i) + 1;
    EXPECT_EQ(Int("Paris", key, "Gains"), cases[i].gains) << "case " << i << " type " << cases[i].type;
    EXPECT_EQ(Int("Paris", key, "RapportGains"), cases[i].gains - 100) << "case " << i;
  }
  // The bookmaker odds 4 to 6 were bound for the first-six bets.
  EXPECT_NE(server().lateBookmaker4, nullptr);
  EXPECT_NE(server().lateBookmaker6, nullptr);
}

TEST_F(BetSettlementTest, PlayersTotalsTreasuriesAndPrizes) {
  Set("Joueurs", 1,
      {{"Tresorerie", 1000}, {"Paris_Enjeux", 40}, {"Paris_Gains", 77}, {"Paris_RapportEnjeuxGains", 1000},
       {"Paris_RapportEnjeuxGains_UneCourse", 55}, {"Budget_GainPari", 10}, {"Budget_GainCourse", 0}});
  Set("Joueurs", 2,
      {{"Tresorerie", 500}, {"Paris_Enjeux", 0}, {"Paris_Gains", 3}, {"Paris_RapportEnjeuxGains", 0},
       {"Paris_RapportEnjeuxGains_UneCourse", 3}, {"Budget_GainPari", 0}, {"Budget_GainCourse", 0}});
  AddBet(1, 100, kBook, 1, {2}, {2.5f});  // pays 300
  AddBet(1, 50, kPool, 2, {1}, {});       // pays 0
  AddBet(2, 50, kBook, 1, {2}, {1.0f});   // pays 90
  // The players' horses: number 2 (won) and 8 (seventh) of player 1, 7 (no
  // place) and 5 (fourth) of player 2, with their prizes.
  Set("CurrentRace_Inscriptions", entryOf_[2], {{"fkIDJoueur", 1}, {"Gains", 5000}});
  Set("CurrentRace_Inscriptions", entryOf_[8], {{"fkIDJoueur", 1}, {"Gains", 77}});
  Set("CurrentRace_Inscriptions", entryOf_[7], {{"fkIDJoueur", 2}, {"Gains", 99}});
  Set("CurrentRace_Inscriptions", entryOf_[5], {{"fkIDJoueur", 2}, {"Gains", 300}});

  Reunions_CalculeGains(server());

  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 190);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Gains"), 300);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_RapportEnjeuxGains_UneCourse"), 150);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_RapportEnjeuxGains"), 1150);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_GainPari"), 310);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_GainCourse"), 5000);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1000 + 300 + 5000);

  EXPECT_EQ(Int("Joueurs", 2, "Paris_Enjeux"), 50);
  EXPECT_EQ(Int("Joueurs", 2, "Paris_Gains"), 90);
  EXPECT_EQ(Int("Joueurs", 2, "Paris_RapportEnjeuxGains_UneCourse"), 40);
  EXPECT_EQ(Int("Joueurs", 2, "Paris_RapportEnjeuxGains"), 40);
  EXPECT_EQ(Int("Joueurs", 2, "Budget_GainCourse"), 300);
  EXPECT_EQ(Int("Joueurs", 2, "Tresorerie"), 500 + 90 + 300);

  // The jockeys' comments were written for the players' entries.
  EXPECT_EQ(Int("CurrentRace_Inscriptions", entryOf_[2], "Resultat_Course"), 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", entryOf_[5], "Resultat_Course"), 1);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", entryOf_[8], "Resultat_Course"), 2);
}

// A bet still in the table when the meeting's next race is settled is not
// paid again; its gains stay readable.
TEST_F(BetSettlementTest, ABetIsPaidOnce) {
  Set("Joueurs", 1, {{"Tresorerie", 1000}, {"Paris_Enjeux", 0}, {"Budget_GainPari", 0}});
  AddBet(1, 100, kBook, 1, {2}, {2.5f});  // pays 300
  Reunions_CalculeGains(server());
  Reunions_CalculeGains(server());
  EXPECT_EQ(Int("Paris", 1, "bRegle"), 1);
  EXPECT_EQ(Int("Paris", 1, "Gains"), 300);
  EXPECT_EQ(Int("Paris", 1, "RapportGains"), 200);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 100);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_GainPari"), 300);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1300);
  // The last race's figures are those of the race that paid nothing.
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Gains"), 0);
  // A bet placed after that is paid by the next settlement.
  AddBet(1, 100, kBook, 1, {2}, {2.5f});
  Reunions_CalculeGains(server());
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1600);
}

// A bet names its race: the settlement of another race leaves it open, and
// its own race pays it, once.
TEST_F(BetSettlementTest, ABetIsPaidByTheRaceItWasPlacedOn) {
  Set("Joueurs", 1, {{"Tresorerie", 1000}, {"Paris_Enjeux", 0}, {"Budget_GainPari", 0}});
  const int32_t here = AddBet(1, 100, kBook, 1, {2}, {2.5f});   // number 2 wins here: 300
  const int32_t there = AddBet(1, 100, kBook, 1, {1}, {2.5f});  // number 1 is third here
  Set("Paris", here, {{"fkIDCourse", kRace}});
  Set("Paris", there, {{"fkIDCourse", kRace + 1}});
  Reunions_CalculeGains(server());
  EXPECT_EQ(Int("Paris", here, "bRegle"), 1);
  EXPECT_EQ(Int("Paris", there, "bRegle"), 0);
  EXPECT_EQ(Int("Paris", there, "Gains"), 0);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 100);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1300);

  // The other race of the meeting: its one runner, number 1, wins.
  Add("Planning_Annee", kRace + 1, {{"eEvenementType", kEventRace}});
  Set("CurrentRace_Desc", 2, {{"fkIDCourse", kRace + 1}});
  server().SetCurrentRaceRow(2);
  Add("Chevaux", 500, {{"fkIDEcurie", 2}});
  Set("CurrentRace_Inscriptions", AddEntry(server(), kRace + 1, 500, 1, 0), {{"ClassementGrille", 1}, {"Classement", 1}});
  Reunions_CalculeGains(server());
  EXPECT_EQ(Int("Paris", there, "bRegle"), 1);
  EXPECT_EQ(Int("Paris", there, "Gains"), 300);
  EXPECT_EQ(Int("Paris", here, "Gains"), 300);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 200);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1600);
}

TEST_F(BetSettlementTest, HugeStakesStayWithinTheIntRange) {
  AddBet(1, 2000000000, kPool, 8, {2, 3, 1}, {});
  Set("Joueurs", 1, {{"Paris_Enjeux", 2000000000}});
  Reunions_CalculeGains(server());
  EXPECT_EQ(Int("Paris", 1, "Gains"), 2147483647);
  EXPECT_EQ(Int("Paris", 1, "RapportGains"), 147483647);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 2147483647);
}

}  // namespace
