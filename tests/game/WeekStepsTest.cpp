// The steps of the weekly tick one by one on the sample game database: the
// stable manager's care, each player's week, the horses that come and go, and
// the sales of the player's horses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/WeekSteps.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

class WeekStepsTest : public StableFixture {
 protected:
  void SetName(const char* tableName, int32_t key, const char* name) {
    ASSERT_TRUE(db().SetStringData((std::string(tableName) + ".Nom").c_str(), ROW_KEY, key, name));
  }
  // A horse of the player's stable (1) with one planning row of that
  // activity, which is its planning row 0.
  void AddPlannedHorse(int32_t key, int32_t activity, Cells cells = {}) {
    AddHorse(key, 1, cells);
    Add("Planning", key, {{"fkIDCheval", key}, {"Activite", activity}});
  }
  void AddStaff(int32_t key, int32_t player, int32_t type, Cells cells = {}) {
    Add("Personnel_Int", key, {{"fkIDJoueur", player}, {"Type", type}, {"MoralDeBase", 50}, {"Moral", 50}});
    Set("Personnel_Int", key, cells);
  }
  bool Exists(const char* tableName, int32_t key) { return table(tableName).KeyToRow(key) >= 0; }
  // The first draw after seeding the shared generator with seed.
  static float FirstFraction(uint32_t seed) {
    platform::CrtRandom r(seed);
    return static_cast<float>(r.Next()) / 32767.0f;
  }
};

TEST_F(WeekStepsTest, StableManagerCaresForThePlayersHorses) {
  struct Case {
    float organisation;
    int32_t week;
    bool farrier;  // for a horse at work with no hoof bonus
  };
  // Organisation 1.4 rounds to 1: the farrier every 3 weeks, osteopath from
  // 0.9 of the resistance. 3.6 rounds to 4: every week (no division by zero).
  const Case cases[] = {{1.4f, 3, true}, {1.4f, 4, false}, {3.6f, 5, true}};
  for (const Case& c : cases) {
    EmptyStable();
    AddStaff(1, 1, 6, {{"OrganisationDeBase", c.organisation}});
    AddPlannedHorse(1, 13, {{"Blessure", 19}, {"Resistance", 20}, {"Connaissance", 9}, {"PrefBouchons", 2},
                            {"PrefOeilleres", 3}, {"PrefFamilier", 4}, {"Alim_Herbe", 1}, {"PrefAlim_Herbe", 5},
                            {"Alim_Foin", 2}, {"PrefAlim_Foin", 6}, {"PrefAlim_Tourteau", 3}});
    db().SetListSizeData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, 8);
    db().SetListIntData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, 0, 1);
    db().SetListIntData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, 7, 1);
    AddPlannedHorse(2, 11, {{"Blessure", 8}, {"Resistance", 10}, {"Connaissance", 7}, {"PrefBouchons", 2},
                            {"PrefFamilier", 4}});
    AddPlannedHorse(3, 13, {{"QualiteSabots", 0.5}});
    AddPlannedHorse(4, 13, {{"bEnPension", 3}});  // a boarder
    AddHorse(5, 2);                                // another stable's horse

    AutomaticCare(server(), c.week, 0);
    SCOPED_TRACE(c.week);
    EXPECT_EQ(Int("Chevaux", 1, "Soin_MF"), c.farrier ? 1 : 0);
    EXPECT_EQ(Int("Chevaux", 2, "Soin_MF"), 0);  // at rest
    EXPECT_EQ(Int("Chevaux", 3, "Soin_MF"), 0);  // hooves still shod
    for (int32_t h : {1, 2, 3}) EXPECT_EQ(Int("Chevaux", h, "Soin_Veto"), 1);
    for (int32_t h : {4, 5}) EXPECT_EQ(Int("Chevaux", h, "Soin_Veto"), 0);
    EXPECT_EQ(Int("Chevaux", 1, "Soin_Osteo"), 1);                          // 0.95 of its resistance
    EXPECT_EQ(Int("Chevaux", 2, "Soin_Osteo"), c.organisation > 3 ? 1 : 0);  // 0.8: only from 0.6
    EXPECT_EQ(Int("Chevaux", 1, "Bouchons"), 2);
    EXPECT_EQ(Int("Chevaux", 1, "Oeilleres"), 3);
    EXPECT_EQ(Int("Chevaux", 1, "Familier"), 4);
    EXPECT_EQ(Int("Chevaux", 2, "Bouchons"), 0);
    EXPECT_EQ(Int("Chevaux", 2, "Familier"), 4);
    EXPECT_EQ(Int("Chevaux", 1, "Alim_Herbe"), 5);     // known
    EXPECT_EQ(Int("Chevaux", 1, "Alim_Foin"), 2);      // not known yet
    EXPECT_EQ(Int("Chevaux", 1, "Alim_Tourteau"), 3);  // known
  }
}

TEST_F(WeekStepsTest, WithoutStableManagerNobodyIsCaredFor) {
  EmptyStable();
  AddStaff(1, 1, 1);
  AddStaff(2, 2, 6);  // the other player's manager
  AddPlannedHorse(1, 13, {{"Blessure", 50}, {"Resistance", 10}, {"Connaissance", 9}, {"PrefBouchons", 2}});
  AutomaticCare(server(), 3, 0);
  for (const char* column : {"Soin_MF", "Soin_Veto", "Soin_Osteo", "Bouchons"})
    EXPECT_EQ(Int("Chevaux", 1, column), 0) << column;
}

TEST_F(WeekStepsTest, MoraleManagerRedrawsTheManagementStyle) {
  EmptyStable();
  Set("GameInfo", 1, {{"eManagementType", 9}});
  DrawManagementType(server());
  EXPECT_EQ(Int("GameInfo", 1, "eManagementType"), 9);

  AddStaff(1, 1, 5);
  platform::CrtSrand(77);
  platform::CrtRandom replica(77);
  DrawManagementType(server());
  EXPECT_EQ(Int("GameInfo", 1, "eManagementType"), 1 + replica.Next() % 4);
}

TEST_F(WeekStepsTest, PlayersSettleTreasuryLoanWorksAndDismissedStaff) {
  EmptyStable();
  Set("Joueurs", 1, {{"Tresorerie", -1000000}, {"fkIDEmprunt", 1}, {"Emprunt_DureeRest", 1}});
  Set("Joueurs", 2, {{"Tresorerie", 500000}, {"fkIDEmprunt", 1}, {"Emprunt_DureeRest", 3}});
  Add("Batiments_DB", 1, {{"Type", 1}, {"Niveau", 1}});
  Add("Batiments_DB", 2, {{"Type", 1}, {"Niveau", 3}});
  Add("Batiments", 1, {{"BuildTimeLeft", 1}, {"fkIDBatenConstr", 2}});
  Add("Batiments", 2, {{"BuildTimeLeft", 3}, {"fkIDBatenConstr", 1}});
  // Player 1 dismisses his lad (1) and head trainer (2), keeps his secretary
  // (3); player 2 dismisses 4.
  AddStaff(1, 1, 1, {{"A_Virer", 1}, {"Salaire", 1001}});
  AddStaff(2, 1, 2, {{"A_Virer", 1}, {"Salaire", 999}});
  AddStaff(3, 1, 3, {{"Salaire", 500}});
  AddStaff(4, 2, 1, {{"A_Virer", 1}, {"Salaire", 800}});
  Set("Planning_Proprio", 1, {{"fkIDCheval_Manage1", 1}, {"fkIDCheval_Manage2", 3}, {"fkIDCheval_Manage3", 2}});
  AddPlannedHorse(1, 13);
  Set("Planning", 1, {{"fkIDLad", 1}, {"TypeEntraineur", 2}});
  AddPlannedHorse(2, 13);
  Set("Planning", 2, {{"fkIDLad", 7}, {"TypeEntraineur", 2}});
  AddPlannedHorse(3, 13);
  Set("Planning", 3, {{"fkIDLad", 1}, {"TypeEntraineur", 3}});

  SettlePlayers(server());

  for (int32_t p : {1, 2}) EXPECT_EQ(Int("Joueurs", p, "Tresorerie"), Int("Joueurs", p, "BudgetPrevisionnel"));
  const int32_t debt = -Int("Joueurs", 1, "Tresorerie");
  EXPECT_GT(debt, 0);
  EXPECT_EQ(Int("Joueurs", 1, "Emprunt_DureeRest"), 0);
  EXPECT_EQ(Int("Joueurs", 1, "fkIDEmprunt"), 0);
  EXPECT_EQ(Int("Joueurs", 2, "Emprunt_DureeRest"), 2);
  EXPECT_EQ(Int("Joueurs", 2, "fkIDEmprunt"), 1);

  // The works advance once a week whatever the number of player rows.
  EXPECT_EQ(Int("Batiments", 1, "fkIDBatiment"), 2);
  EXPECT_EQ(Int("Batiments", 1, "fkIDBatenConstr"), 0);
  EXPECT_EQ(Int("Batiments", 1, "BuildTimeLeft"), 0);
  EXPECT_EQ(Int("Batiments", 2, "BuildTimeLeft"), 2);
  EXPECT_EQ(Int("Batiments", 2, "fkIDBatiment"), 0);

  int32_t finished = 0;
  int32_t debts = 0;
  for (int32_t r = 0; r < table("Informations").GetNumRows(); ++r) {
    const int32_t key = table("Informations").RowToKey(r);
    if (Int("Informations", key, "fkIDformated_Text") == 131) {
      ++finished;
      EXPECT_EQ(Int("Informations", key, "eType"), 3);
      EXPECT_EQ(Int("Informations", key, "fkIDBatiment"), 1);
      EXPECT_EQ(Int("Informations", key, "DataInt1"), 3);
    }
    if (Int("Informations", key, "fkIDformated_Text") == 138) {
      ++debts;
      EXPECT_EQ(Int("Informations", key, "eType"), 3);
      EXPECT_EQ(Int("Informations", key, "DataInt1"), debt);
    }
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(debts, 1);

  const int32_t salaries[] = {1101, 1098, 500, 880};
  const int32_t employers[] = {0, 0, 1, 0};
  for (int32_t s = 1; s <= 4; ++s) {
    EXPECT_EQ(Int("Personnel_Int", s, "Salaire"), salaries[s - 1]) << s;
    EXPECT_EQ(Int("Personnel_Int", s, "fkIDJoueur"), employers[s - 1]) << s;
    EXPECT_EQ(Int("Personnel_Int", s, "A_Virer"), 0) << s;
  }
  EXPECT_EQ(Int("Planning_Proprio", 1, "fkIDCheval_Manage1"), 3);
  EXPECT_EQ(Int("Planning_Proprio", 1, "fkIDCheval_Manage2"), 0);
  EXPECT_EQ(Int("Planning_Proprio", 1, "fkIDCheval_Manage3"), 0);
  EXPECT_EQ(Int("Planning", 1, "fkIDLad"), 0);
  EXPECT_EQ(Int("Planning", 1, "TypeEntraineur"), 1);
  EXPECT_EQ(Int("Planning", 2, "fkIDLad"), 7);
  EXPECT_EQ(Int("Planning", 2, "TypeEntraineur"), 1);  // whoever the lad is
  EXPECT_EQ(Int("Planning", 3, "fkIDLad"), 0);
  EXPECT_EQ(Int("Planning", 3, "TypeEntraineur"), 3);
}

TEST_F(WeekStepsTest, BoardersWhoseStayIsOverLeaveWithTheirPlanningAndAgenda) {
  EmptyStable();
  AddPlannedHorse(1, 11, {{"bFantome", 3}, {"bEnPension", -1}});
  Add("Planning", 10, {{"fkIDCheval", 1}});
  Add("Agenda", 1, {{"fkIDCheval", 1}, {"eEvenementType", 2}});
  AddPlannedHorse(2, 11, {{"bEnPension", 2}});
  Add("Agenda", 2, {{"fkIDCheval", 2}, {"eEvenementType", 2}});
  AddHorse(3, 0, {{"bFantome", 3}});

  RemoveFinishedBoarders(server());
  EXPECT_FALSE(Exists("Chevaux", 1));
  EXPECT_FALSE(Exists("Chevaux", 3));
  EXPECT_TRUE(Exists("Chevaux", 2));
  EXPECT_EQ(Rows("Planning"), 1);
  EXPECT_EQ(Int("Planning", 2, "fkIDCheval"), 2);
  EXPECT_EQ(Rows("Agenda"), 1);
  EXPECT_EQ(Int("Agenda", 2, "fkIDCheval"), 2);
}

TEST_F(WeekStepsTest, RichestRetiringHorsesMakeTheNews) {
  EmptyStable();
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  const int32_t gains[] = {30, 60, 10, 50, 20, 40};
  for (int32_t k = 1; k <= 6; ++k) {
    AddHorse(k, 4, {{"bFantome", 1}, {"Gains", gains[k - 1]}});
    SetName("Chevaux", k, names[k - 1]);
  }
  AddHorse(7, 4, {{"bFantome", 1}, {"Gains", 99}, {"bEnPension", 1}});  // boarded: not announced
  AnnounceRetiringChampions(server());
  EXPECT_EQ(News(), (std::vector<std::string>{"175:1:B", "175:1:D", "175:1:F", "175:1:A", "175:1:E"}));
}

TEST_F(WeekStepsTest, ReplacementLevelFollowsTheInitialMean) {
  // 1 up to 42, then one level more every 12 points, 5 above 78.
  const std::pair<float, int32_t> cases[] = {{0.0f, 1},  {42.0f, 1}, {42.5f, 2}, {54.0f, 2}, {54.5f, 3},
                                             {66.0f, 3}, {66.5f, 4}, {78.0f, 4}, {78.5f, 5}, {200.0f, 5}};
  for (const auto& [mean, level] : cases) EXPECT_EQ(ReplacementLevel(mean), level) << mean;
}

TEST_F(WeekStepsTest, RetiringHorsesAreRetiredAndReplacedInComputerStables) {
  // Without race levels by gains ("GainsMaxGrp" empty) the new horses keep
  // level 0 and go to the national computer stable (4); when every gain
  // makes level 5 they go to the international one (3).
  for (const bool topLevel : {false, true}) {
    EmptyStable();
    Empty("GainsMaxGrp");
    if (topLevel) {
      for (int32_t k = 1; k <= 4; ++k) Add("GainsMaxGrp", k, {{"GainsMax", -1}});
      Add("GainsMaxGrp", 5, {{"GainsMax", 2147483647}});
    }
    AddHorse(1, 4, {{"bFantome", 1}, {"fkIDRace", 1}});
    AddHorse(2, 3, {{"bFantome", 1}, {"fkIDRace", 2}, {"PuissanceCaracInitiale", 80},
                    {"AccelerationInitiale", 80}, {"EnduranceInitiale", 80}});
    AddHorse(3, 4, {{"bFantome", 1}, {"fkIDRace", 2}, {"bEnPension", 2}});  // boarded: stays retiring
    ReplaceRetiringHorses(server());

    SCOPED_TRACE(topLevel);
    EXPECT_EQ(Int("Chevaux", 1, "bFantome"), 2);
    EXPECT_EQ(Int("Chevaux", 2, "bFantome"), 2);
    EXPECT_EQ(Int("Chevaux", 3, "bFantome"), 1);
    ASSERT_EQ(Rows("Chevaux"), 5);
    const int32_t breeds[2] = {1, 2};
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t horse = 4 + i;  // created in the order of the retiring horses
      EXPECT_EQ(Int("Chevaux", horse, "fkIDRace"), breeds[i]);
      EXPECT_EQ(Int("Chevaux", horse, "Age"), breeds[i] == 2 ? 3 : 2);
      EXPECT_EQ(Int("Chevaux", horse, "bFantome"), 0);
      EXPECT_EQ(Int("Chevaux", horse, "fkIDNiveauCourse"), topLevel ? 5 : 0);
      EXPECT_EQ(Int("Chevaux", horse, "fkIDEcurie"), topLevel ? 3 : 4);
    }
  }
}

TEST_F(WeekStepsTest, RetiredHorsesStayOnlyAsParentsOfThePlayersHorses) {
  EmptyStable();
  UseTexts();
  AddHorse(1, 1, {{"bFantome", 2}});              // player's, no offspring: told, then gone
  SetName("Chevaux", 1, "Vieux Lac");
  AddHorse(2, 4, {{"bFantome", 2}, {"fkIDSexe", 1}});  // sire of the player's horse 10: stays
  AddHorse(3, 0, {{"bFantome", 2}, {"fkIDSexe", 2}});  // dam of a computer horse only: gone
  AddHorse(4, 1, {{"bFantome", 2}, {"fkIDSexe", 2}});  // player's, dam of horse 10: told, sold, stays
  SetName("Chevaux", 4, "Mere Lac");
  Add("Planning", 1, {{"fkIDCheval", 4}});
  AddHorse(10, 1, {{"fkIDPere", 2}, {"fkIDMere", 4}});
  AddHorse(11, 4, {{"fkIDMere", 3}});

  RemoveRetiredHorses(server());
  EXPECT_FALSE(Exists("Chevaux", 1));
  EXPECT_TRUE(Exists("Chevaux", 2));
  EXPECT_FALSE(Exists("Chevaux", 3));
  EXPECT_TRUE(Exists("Chevaux", 4));
  EXPECT_EQ(Int("Chevaux", 2, "bFantome"), 2);
  EXPECT_EQ(Int("Chevaux", 4, "bFantome"), 2);
  EXPECT_NE(Int("Chevaux", 4, "fkIDEcurie"), 1);
  EXPECT_EQ(Int("Ecurie", Int("Chevaux", 4, "fkIDEcurie"), "fkIDPlayer"), 0);
  EXPECT_EQ(Rows("Planning"), 0);
  EXPECT_EQ(Informations(), (std::vector<std::string>{"343:0:Vieux Lac", "343:0:Mere Lac"}));

  // The next week the horse that went away is not told again.
  Empty("Informations");
  RemoveRetiredHorses(server());
  EXPECT_TRUE(Informations().empty());
  EXPECT_TRUE(Exists("Chevaux", 4));
}

TEST_F(WeekStepsTest, HorsesOnSaleAreSoldByRenown) {
  // With a renown of 50 every horse is sold, at its value.
  EmptyStable();
  UseTexts();
  Set("Joueurs", 1, {{"Renom", 50}, {"Tresorerie", 1000}, {"Budget_VenteChevaux", 0}});
  AddHorse(1, 1, {{"fkIDVente_Type", 2}, {"ValeurPrix", 10000}});
  SetName("Chevaux", 1, "Un");
  AddHorse(2, 1, {{"fkIDVente_Type", 2}, {"ValeurPrix", 33333}});
  SetName("Chevaux", 2, "Deux");
  AddHorse(3, 1, {{"ValeurPrix", 50000}});  // not on sale
  SellPlayerHorses(server());
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 1000 + 43333);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_VenteChevaux"), 43333);
  EXPECT_EQ(Informations(), (std::vector<std::string>{"186:0:Un", "186:0:Deux"}));
  EXPECT_EQ(Int("Informations", table("Informations").RowToKey(1), "DataInt1"), 33333);
  for (int32_t h : {1, 2}) {
    EXPECT_EQ(Int("Chevaux", h, "fkIDVente_Type"), 0);
    EXPECT_EQ(Int("Ecurie", Int("Chevaux", h, "fkIDEcurie"), "fkIDPlayer"), 0);
  }
  EXPECT_EQ(Int("Chevaux", 3, "fkIDEcurie"), 1);

  // With a renown of 0 a horse is sold when the draw is below 0.7, at 1.05
  // times its value rounded toward zero; otherwise it is withdrawn.
  uint32_t seed = 1;
  for (;; ++seed) {
    platform::CrtRandom r(seed);
    const float u1 = static_cast<float>(r.Next()) / 32767.0f;
    const float u2 = static_cast<float>(r.Next()) / 32767.0f;
    if (u1 < 0.7f && u2 >= 0.7f) break;
  }
  ASSERT_LT(FirstFraction(seed), 0.7f);
  EmptyStable();
  Set("Joueurs", 1, {{"Renom", 0}, {"Tresorerie", 0}, {"Budget_VenteChevaux", 0}});
  AddHorse(1, 1, {{"fkIDVente_Type", 2}, {"ValeurPrix", 12345}});
  SetName("Chevaux", 1, "Un");
  AddHorse(2, 1, {{"fkIDVente_Type", 2}, {"ValeurPrix", 20000}});
  SetName("Chevaux", 2, "Deux");
  platform::CrtSrand(seed);
  SellPlayerHorses(server());
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 12962);
  EXPECT_EQ(Informations(), (std::vector<std::string>{"186:0:Un", "187:0:Deux"}));
  EXPECT_EQ(Int("Chevaux", 2, "fkIDEcurie"), 1);
  EXPECT_EQ(Int("Chevaux", 2, "fkIDVente_Type"), 0);
}

}  // namespace
