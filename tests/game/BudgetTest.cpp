// Money booked to the treasury, the weekly budget lines and forecast, the
// financial analysis and the advice on what to build.
#include <climits>

#include "game/Budget.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

// Tests for what the budget code books and computes for a player: money moved into the treasury
// and a budget line, clearing player 1's booked lines, the weekly cost and income lines with their
// forecast, the financial analysis, the advice on what to build, information about external staff,
// and treasury objectives. Each test fills tables through the fixture, calls the code under test
// (mostly Ecurie_UpdateBudget for player 1), then reads back columns of "Joueurs". SetUp starts
// every test from an emptied stable with planning offset 0, difficulty 0 and no loan for player 1.
class BudgetTest : public StableFixture {
 protected:
  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
    // Offset 0 puts this week at planning row 0, the row that AddTrainedHorse fills.
    Set("GameInfo", 1, {{"OffsetPlanning", 0}, {"Difficulty", 0}});
    // With no loan by default, a test that wants one must set both the loan key and its remaining
    // weeks.
    Set("Joueurs", 1, {{"fkIDEmprunt", 0}, {"Emprunt_DureeRest", 0}});
  }
  // A horse of the player's stable with a planning row 0 (trainer type and
  // this week's activity).
  void AddTrainedHorse(int32_t key, int32_t trainer, int32_t activity, Cells cells = {}) {
    // The planning row uses the horse's key as its own key.
    AddHorse(key, 1, cells);
    Add("Planning", key, {{"fkIDCheval", key}, {"TypeEntraineur", trainer}, {"Activite", activity}});
  }
  void AddStaff(int32_t key, int32_t type, Cells cells) {
    Add("Personnel_Int", key, {{"fkIDJoueur", 1}, {"Type", type}, {"MoralDeBase", 50}});
    // Applied after the defaults, so the given cells override the type and base morale.
    Set("Personnel_Int", key, cells);
  }
};

TEST_F(BudgetTest, MoneyIsBookedToTheTreasuryAndItsLine) {
  const struct {
    int32_t treasury, line, amount;
    bool withLine;
    int32_t newTreasury, newLine;
  } cases[] = {
      {1000, 0, -500, true, 500, 500},
      {1000, 20, 300, true, 1300, 320},
      {1000, 20, -300, false, 700, 20},
      {INT_MAX - 10, 0, 100, true, INT_MAX, 100},
      {INT_MIN + 10, 0, -100, true, INT_MIN, 100},
      {0, 5, INT_MIN, true, INT_MIN, INT_MAX},
  };
  // The line takes the amount's size whatever its sign, so -500 gives a line of 500; both values
  // stop at the int limits: INT_MAX - 10 + 100 gives INT_MAX, and a line of 5 plus the size of
  // INT_MIN gives INT_MAX.
  for (const auto& c : cases) {
    Set("Joueurs", 2, {{"Tresorerie", c.treasury}, {"Budget_FraisCourse", c.line}});
    // Player 2 is used so player 1's lines stay untouched; kNoBudgetLine moves only the treasury,
    // leaving the line at 20.
    AddToTreasury(server(), c.amount, c.withLine ? GameColumn::Joueurs_Budget_FraisCourse : kNoBudgetLine, 2);
    EXPECT_EQ(Int("Joueurs", 2, "Tresorerie"), c.newTreasury) << c.amount;
    EXPECT_EQ(Int("Joueurs", 2, "Budget_FraisCourse"), c.newLine) << c.amount;
  }
  // A player key that names nobody books nothing.
  AddToTreasury(server(), 100, GameColumn::Joueurs_Budget_Achat, 9);
}

TEST_F(BudgetTest, ClearBudgetEmptiesTheBookedLinesOfThePlayer) {
  const char* booked[] = {"Budget_Emprunt",  "Budget_VenteChevaux", "Budget_GainCourse",
                          "Budget_GainPari", "Budget_FraisCourse",  "Budget_Achat"};
  for (const char* line : booked) {
    Set("Joueurs", 1, {{line, 11}});
    Set("Joueurs", 2, {{line, 22}});
  }
  Set("Joueurs", 1, {{"Budget_Pension", 33}});
  // Only player 1's booked lines are cleared: player 2 keeps 22 and Budget_Pension keeps 33.
  Ecurie_ClearBudget(server());
  for (const char* line : booked) {
    EXPECT_EQ(Int("Joueurs", 1, line), 0) << line;
    EXPECT_EQ(Int("Joueurs", 2, line), 22) << line;
  }
  EXPECT_EQ(Int("Joueurs", 1, "Budget_Pension"), 33);
}

TEST_F(BudgetTest, FeedIsDearerWithoutTheFeedBuildings) {
  Add("Batiments_DB", 1, {{"Type", 10}});
  Add("Batiments_DB", 2, {{"Type", 2}});
  for (int32_t k = 1; k <= 10; ++k) AddHorse(k, 1);
  AddHorse(11, 1, {{"bEnPension", 1}});
  // Ten horses cost 1600, 160 each; each feed building halves this, 800 then 400; the boarder
  // (horse 11) adds nothing in any case.
  const struct { int32_t first, second, feed; } cases[] = {{0, 0, 1600}, {1, 0, 800}, {0, 2, 800}, {1, 2, 400}};
  for (const auto& c : cases) {
    Empty("Batiments");
    Add("Batiments", 1, {{"fkIDBatiment", c.first}});
    Add("Batiments", 2, {{"fkIDBatiment", c.second}});
    Ecurie_UpdateBudget(server(), 1, 1);
    EXPECT_EQ(Int("Joueurs", 1, "Budget_AlimChevaux"), c.feed) << c.first << " " << c.second;
  }
}

TEST_F(BudgetTest, WeeklyLinesForecastAndTotals) {
  // Catalogue: the first level of each type sits at row index 1, 4, 7...
  Add("Batiments_DB", 1, {{"Type", 10}, {"Niveau", 1}, {"EntretienParSem", 100}, {"PrixAchat", 5000}});
  Add("Batiments_DB", 2, {{"Type", 5}, {"Niveau", 1}, {"EntretienParSem", 333}});
  Add("Batiments_DB", 3, {{"Type", 2}, {"Niveau", 1}, {"EntretienParSem", 200}, {"PrixAchat", 7000}});
  Add("Batiments_DB", 4, {{"Type", 18}, {"Niveau", 1}, {"EntretienParSem", 50}});
  Add("Batiments_DB", 5, {{"Type", 14}, {"Niveau", 1}, {"EntretienParSem", 444}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});
  Add("Batiments", 2, {{"fkIDBatiment", 3}});
  // Without this, slot 2's upkeep of 200 would join slot 1's 100.
  Set("Planning_Proprio", 1, {{"fkIDCheval_Bat1", 2}});  // the owner looks after slot 2: no upkeep
  Empty("Personnel_Ext");
  Add("Personnel_Ext", 1, {{"Tarif", 300}});
  Add("Personnel_Ext", 2, {{"Tarif", 250}});

  AddTrainedHorse(1, 1, 13,
                  {{"Soin_MF", 1},
                   {"fkIDMF", 1},
                   {"Soin_Osteo", 1},
                   {"NbSemainesAvantPassage_Osteo", 2},
                   {"fkIDOsteo", 1},
                   {"Soin_Veto", 1},
                   {"fkIDVeto", 2},
                   {"FraisMaladie", 75},
                   {"ValeurPrix", 10000}});
  // Horse 2 is resting, so its training line takes the upkeep of catalogue key 2 (333).
  AddTrainedHorse(2, 2, 11, {{"Soin_Osteo", 1}, {"fkIDOsteo", 1}, {"ValeurPrix", 20000}});  // rest: type 5 missing
  AddTrainedHorse(3, 2, 3, {{"ValeurPrix", 5000}, {"fkIDVeto", 2}});  // type 6: not in the catalogue
  AddTrainedHorse(4, 3, 14);                                          // type 14: 444
  // Horses 5 and 6 pay board, 400 + 100 = 500, even though horse 6 is retired; horse 7 is in
  // stable 2 and is left out.
  AddHorse(5, 1, {{"bEnPension", 5}, {"PrixPension", 400}, {"ValeurPrix", 99999}});
  AddHorse(6, 1, {{"bEnPension", 1}, {"bFantome", 3}, {"PrixPension", 100}});
  AddHorse(7, 2, {{"bEnPension", 1}, {"PrixPension", 9999}});
  // A retired horse's value and illness costs appear in no expected total.
  AddHorse(8, 1, {{"bFantome", 1}, {"ValeurPrix", 99999}, {"FraisMaladie", 5000}});
  Set("Planning", 3, {{"fkIDLad", 1}});

  AddStaff(1, 1, {{"Salaire", 1000}, {"Organisation", 3}});
  AddStaff(2, 4, {{"Salaire", 500}, {"OrganisationDeBase", 80}});
  // Marked for dismissal while the treasury is positive, this member costs three weeks' salary, 3
  // x 700.
  AddStaff(3, 3, {{"Salaire", 700}, {"A_Virer", 1}, {"OrganisationDeBase", 4}});
  // Player 2's staff member is outside player 1's salaries.
  Add("Personnel_Int", 4, {{"fkIDJoueur", 2}, {"Salaire", 99999}});

  // Two years of loan: the remaining weeks become 104 because player 1 starts with 0 left.
  Set("Emprunt", 1, {{"Duree", 2}, {"Remb_Hebdo", 1050}});
  Set("Joueurs", 1,
      {{"Tresorerie", 100000},
       {"fkIDEmprunt", 1},
       {"Emprunt_DureeRest", 0},
       {"Budget_Emprunt", 50000},
       {"Budget_VenteChevaux", 1000},
       {"Budget_GainCourse", 2000},
       {"Budget_GainPari", 300},
       {"Budget_FraisCourse", 150},
       {"Budget_Achat", 4000}});

  // Weekly costs 7827 = upkeep 100 + feed 160 + interventions 925 + training 1252 + salaries 3600
  // + external 740 + loan repayment 1050; Budget_Salaire_Entretien's 500 is not added again.
  Ecurie_UpdateBudget(server(), 1, 1);
  const struct {
    const char* column;
    int32_t value;
  } expected[] = {
      {"Budget_EntretienBat", 100},
      {"Emprunt_DureeRest", 104},
      {"Budget_Pension", 500},
      {"Budget_AlimChevaux", 160},
      {"Budget_IntervChevaux", 300 + 250 + 75 + 300},
      {"Budget_TrainChevaux", 475 + 333 + 0 + 444},
      {"Budget_Salaire", 1000 + 500 + 3 * 700},
      {"Budget_Salaire_Entretien", 500},
      // Administration: 2 units, all done; maintenance 100 - 80 = 20 left;
      // horses 2 and 4 work without a lad.
      {"Solde_OccupationSecretaire", 0},
      {"Solde_OccupationEntretien", 20},
      {"Solde_OccupationLads", 2},
      {"Budget_Externe", 2 * 20 + 350 * 2},
      {"BudgetCourant", 500 - 7827},
      {"BudgetPrevisionnel", 100000 + 500 - 7827},
      {"BudgetEntrees", 50000 + 500 + 1000 + 2000 + 300},
      {"BudgetSorties", 7827 + 150 + 4000},
      {"Situation_Financiere", 2},  // 52 weeks of this loss exceed the treasury
      {"ValeurChevaux", 35000},
      {"ValeurBatiments", 12000},
      {"AF_DecouvertAutorise", 14100},
      {"fkIDformatted_AF_Treso", 152},
      {"AF_Xsemaines", 13},
      {"fkszID_AnalyseFin", 1526},
      {"fkIDformatted_AF_Emprunt", 156},
      {"fkszID_AF_Warning_Decouvert", 0},
      {"Tresorerie", 100000},
  };
  // Horse values 10000 + 20000 + 5000 come from the trained horses only; building value 5000 +
  // 7000 is the purchase price of the two built slots; the treasury itself is never changed.
  for (const auto& e : expected) EXPECT_EQ(Int("Joueurs", 1, e.column), e.value) << e.column;

  // In debt, a dismissed member costs only his week.
  Set("Joueurs", 1, {{"Tresorerie", -1}});
  Ecurie_UpdateBudget(server(), 1, 1);
  // With the treasury at -1 the dismissed member costs 700, one week.
  EXPECT_EQ(Int("Joueurs", 1, "Budget_Salaire"), 1000 + 500 + 700);
  EXPECT_EQ(Int("Joueurs", 1, "Emprunt_DureeRest"), 104);  // the running loan keeps its weeks
}

TEST_F(BudgetTest, FinancialAnalysis) {
  const struct {
    int32_t treasury;
    bool loan;           // with a loan repaid 50 a week
    int32_t horseValue;  // a horse of that value: feed 160 and an overdraft
    int32_t treso, weeks, analysis, warning, situation;
  } cases[] = {
      {1000, true, 0, 152, 20, 1526, 0, 2},  // -26 x -50 = 1300 is not below 1000
      {2000, true, 0, 152, 40, 1525, 0, 2},
      {3000, true, 0, 152, 60, 1524, 0, 1},
      {5000, false, 0, 152, 100, 1524, 0, 1},
      {0, false, 0, 153, 77, 1527, 1531, 1},
      {-100, true, 0, 153, 154, 1529, 1532, 3},
      {-100, false, 1000, 153, 77, 1527, 1531, 3},  // within the overdraft of 300
      {-100, true, 1000, 153, 77, 1528, 1531, 3},
  };
  // Loan key 1 repays 50 a week; in the loan cases 10 weeks remain.
  Set("Emprunt", 1, {{"Duree", 1}, {"Remb_Hebdo", 50}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.treasury);
    Empty("Chevaux");
    // The horse's value brings feed and an overdraft allowance into the analysis.
    if (c.horseValue != 0) AddHorse(1, 1, {{"ValeurPrix", c.horseValue}});
    Set("Joueurs", 1,
        {{"Tresorerie", c.treasury},
         {"fkIDEmprunt", c.loan ? 1 : 0},
         {"Emprunt_DureeRest", c.loan ? 10 : 0},
         {"AF_Xsemaines", 77}});
    Ecurie_UpdateBudget(server(), 1, 1);
    EXPECT_EQ(Int("Joueurs", 1, "fkIDformatted_AF_Treso"), c.treso);
    EXPECT_EQ(Int("Joueurs", 1, "AF_Xsemaines"), c.weeks);
    EXPECT_EQ(Int("Joueurs", 1, "fkszID_AnalyseFin"), c.analysis);
    EXPECT_EQ(Int("Joueurs", 1, "fkszID_AF_Warning_Decouvert"), c.warning);
    EXPECT_EQ(Int("Joueurs", 1, "Situation_Financiere"), c.situation);
    EXPECT_EQ(Int("Joueurs", 1, "fkIDformatted_AF_Emprunt"), c.loan ? 156 : 155);
  }
}

TEST_F(BudgetTest, AdviceOnBuildings) {
  // A text id with no text reads as "L" and its number, as in "L1533"; text 157 takes the slot's
  // string as $DATASTRING1 and the catalogue description 900 follows it.
  UseTexts({{157, "Build $DATASTRING1 now. "}, {900, "A fine place."}});
  Add("Batiments_DB", 1, {{"Type", 8}, {"Niveau", 1}});
  Add("Batiments_DB", 2, {{"Type", 18}, {"Niveau", 1}});
  Add("Batiments_DB", 3, {{"Type", 18}, {"Niveau", 2}});
  Add("Batiments_DB", 4, {{"Type", 4}, {"Niveau", 1}});
  Add("Batiments_DB", 5, {{"Type", 7}, {"Niveau", 1}, {"fkIDformated_Desc", 900}});
  const struct {
    const char* name;
    int32_t built8, constr8, built18, constr18, boxes, treasury;
    std::string advice;
    int32_t placeBox;
  } cases[] = {
      {"neither type", 0, 0, 0, 0, 0, 1000, "L1533", 0},
      {"one missing, none building", 1, 0, 0, 0, 0, 1000, "L1533", 0},
      {"type 8 being built", 0, 1, 0, 0, 0, 1000, "Build L1600 now. A fine place.", 0},
      {"type 18 at level 1, no box place", 1, 0, 2, 0, 0, 1000, "L1534", 1535},
      {"type 18 at level 1, level 2 building", 1, 0, 2, 3, 4, 1000, "Build L1600 now. A fine place.", 0},
      {"both with box places", 1, 0, 3, 0, 4, 1000, "Build L1600 now. A fine place.", 0},
      {"both, no box place", 1, 0, 3, 0, 0, 1000, "", 1535},
      {"in debt: no advice", 0, 0, 0, 0, 0, 0, "", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Batiments");
    // Slots 1 to 3 wait for slot 5 when empty, so only slot 4 can be built.
    Add("Batiments", 1, {{"fkIDBatiment", c.built8}, {"fkIDBatenConstr", c.constr8}, {"fkIDPreRequis", 5}});
    Add("Batiments", 2, {{"fkIDBatiment", c.built18}, {"fkIDBatenConstr", c.constr18}, {"fkIDPreRequis", 5}});
    // Slot 3 holds the boxes, with catalogue key 4 as its base; its built key sets whether there
    // are box places.
    Add("Batiments", 3, {{"fkIDBatiment", c.boxes}, {"fkIDBatimentBase", 4}, {"fkIDPreRequis", 5}});
    // The one slot that can be built now.
    Add("Batiments", 4, {{"fkIDBatimentBase", 5}, {"fkszIDstring", 1600}});
    // Waits for slot 4.
    Add("Batiments", 5, {{"fkIDBatimentBase", 5}, {"fkIDPreRequis", 4}});
    // Presetting 77 shows that in debt neither the box place id nor, below, the advice keeps its
    // old value: the advice empties and 77 stays.
    Set("Joueurs", 1, {{"Tresorerie", c.treasury}, {"fkszID_AF_PlaceBox", 77}});
    // The old advice must be overwritten or emptied by every case.
    ASSERT_TRUE(db().SetStringData("Joueurs.AF_ConseilHA", ROW_KEY, 1, "old advice"));
    Ecurie_UpdateBudget(server(), 1, 1);
    EXPECT_EQ(Text("Joueurs", 1, "AF_ConseilHA"), c.advice);
    EXPECT_EQ(Int("Joueurs", 1, "fkszID_AF_PlaceBox"), c.placeBox);
  }
}

TEST_F(BudgetTest, BuildAdviceFitsItsText) {
  // Text 900 alone is longer than the advice column can hold.
  const std::string longText(300, 'x');
  UseTexts({{157, "Build $DATASTRING1: "}, {900, longText.c_str()}});
  Add("Batiments_DB", 5, {{"Type", 7}, {"fkIDformated_Desc", 900}});
  Add("Batiments", 4, {{"fkIDBatimentBase", 5}, {"fkszIDstring", 1600}});
  Add("Batiments", 6, {{"fkIDBatiment", 5}});
  Set("Joueurs", 1, {{"Tresorerie", 1000}});
  Add("Batiments_DB", 1, {{"Type", 8}, {"Niveau", 1}});
  Add("Batiments_DB", 2, {{"Type", 18}, {"Niveau", 3}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});
  Add("Batiments", 2, {{"fkIDBatiment", 2}});
  AddHorse(1, 1, {{"bEnPension", 1}});
  Add("Batiments_DB", 3, {{"Type", 4}});
  // Boxes at catalogue key 3 with one boarded horse leave one free place, which the advice needs.
  Add("Batiments", 3, {{"fkIDBatiment", 3}});  // one free box place
  Ecurie_UpdateBudget(server(), 1, 1);
  const std::string advice = Text("Joueurs", 1, "AF_ConseilHA");
  // "Build L1600: " is 13 characters, so 255 leaves 242 x's after it.
  EXPECT_EQ(advice.size(), 255u);
  EXPECT_EQ(advice.substr(0, 18), "Build L1600: xxxxx");
}

TEST_F(BudgetTest, ExternalStaffInformationWithAMoraleManager) {
  UseTexts();
  Empty("eTypePerso_Int");
  Add("eTypePerso_Int", 3, {{"fkszIDDesc", 1703}});
  Add("eTypePerso_Int", 4, {{"fkszIDDesc", 1704}});
  Add("Batiments_DB", 1, {{"Type", 9}, {"EntretienParSem", 30}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});
  Set("Joueurs", 1, {{"Tresorerie", 1000}});
  // Alone, the manager leaves one unit of administration and the whole
  // upkeep to external staff.
  AddStaff(1, 5, {{"OrganisationDeBase", 1}, {"Salaire", 10}});
  Ecurie_UpdateBudget(server(), 1, 1);
  EXPECT_EQ(Int("Joueurs", 1, "Budget_Externe"), 195 + 2 * 30);
  // One information record each for the staff types 4 and 3, type 4 first.
  EXPECT_EQ(Informations(), (std::vector<std::string>{"142:1:L1704", "142:1:L1703"}));

  Empty("Informations");
  // Changed to type 2, the member makes no record.
  Set("Personnel_Int", 1, {{"Type", 2}});
  Ecurie_UpdateBudget(server(), 1, 1);
  EXPECT_TRUE(Informations().empty());
}

TEST_F(BudgetTest, RichTreasuryObjectives) {
  // Difficulty 2 turns on the treasury objectives.
  Set("GameInfo", 1, {{"Difficulty", 2}});
  Empty("Objectifs");
  Add("Objectifs", 3, {{"fkIDCheval", 1}});
  Add("Objectifs", 4, {{"fkIDCheval", 1}});
  AddHorse(1, 3);
  const struct {
    int32_t treasury;
    size_t objectives;
  } cases[] = {{10000000, 0}, {10000001, 1}, {20000000, 1}, {20000001, 2}};
  for (const auto& c : cases) {
    Empty("Informations");
    Set("Joueurs", 1, {{"Tresorerie", c.treasury}});
    Ecurie_UpdateBudget(server(), 1, 1);
    EXPECT_EQ(Informations().size(), c.objectives) << c.treasury;
  }
}

TEST_F(BudgetTest, UnknownPlayerChangesNothing) {
  Set("Joueurs", 1, {{"BudgetCourant", 5}});
  // Keys 0 and 42 name no player, so player 1's preset 5 stays.
  Ecurie_UpdateBudget(server(), 0, 1);
  Ecurie_UpdateBudget(server(), 42, 1);
  EXPECT_EQ(Int("Joueurs", 1, "BudgetCourant"), 5);
}

}  // namespace
