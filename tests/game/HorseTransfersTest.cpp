// Horses sold to and bought from the computer stables, the owner's slots, and
// the stallions of each breed and level.
#include "database/TableSubset.h"
#include "game/HorseTransfers.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr GameColumn kFeeding[3] = {GameColumn::Planning_Proprio_fkIDCheval_Alim1,
                                    GameColumn::Planning_Proprio_fkIDCheval_Alim2,
                                    GameColumn::Planning_Proprio_fkIDCheval_Alim3};

class HorseTransfersTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Empty("Planning_Proprio");
    Add("Planning_Proprio", 1);
  }
  void Slots(const char* list, int32_t a, int32_t b, int32_t c) {
    const std::string name = std::string("fkIDCheval_") + list;
    Set("Planning_Proprio", 1, {{(name + "1").c_str(), a}, {(name + "2").c_str(), b}, {(name + "3").c_str(), c}});
  }
  std::vector<int32_t> Slots(const char* list) {
    const std::string name = std::string("fkIDCheval_") + list;
    return {Int("Planning_Proprio", 1, (name + "1").c_str()), Int("Planning_Proprio", 1, (name + "2").c_str()),
            Int("Planning_Proprio", 1, (name + "3").c_str())};
  }
  int32_t PlanningRowsOf(int32_t horse) {
    Table& planning = table("Planning");
    int32_t n = 0;
    for (int32_t r = 0; r < planning.GetNumRows(); ++r)
      n += !planning.IsRowDeleted(r) && Int("Planning", planning.RowToKey(r), "fkIDCheval") == horse ? 1 : 0;
    return n;
  }
};

TEST_F(HorseTransfersTest, RemovingFromTheOwnersSlotsMovesTheLaterOnesUp) {
  const struct {
    int32_t before[3];
    int32_t value;
    std::vector<int32_t> after;
  } cases[] = {
      {{7, 2, 3}, 7, {2, 3, 0}}, {{2, 7, 3}, 7, {2, 3, 0}}, {{2, 3, 7}, 7, {2, 3, 0}},
      {{7, 0, 3}, 7, {0, 3, 0}},  // a gap moves up with the rest
      {{7, 2, 7}, 7, {2, 0, 0}},  {{7, 7, 7}, 7, {0, 0, 0}}, {{2, 3, 4}, 7, {2, 3, 4}},
      {{0, 3, 0}, 0, {0, 3, 0}},  // removing "nothing" moves nothing
  };
  for (const auto& c : cases) {
    Slots("Alim", c.before[0], c.before[1], c.before[2]);
    RemoveFromOwnerSlots(server(), kFeeding, c.value);
    EXPECT_EQ(Slots("Alim"), c.after) << c.before[0] << c.before[1] << c.before[2] << " - " << c.value;
  }
}

TEST_F(HorseTransfersTest, SoldHorseLeavesSlotsEntriesAndPlanningForAComputerStable) {
  Slots("Alim", 1, 2, 10);
  Slots("Train", 5, 1, 0);
  Slots("Manage", 1, 0, 0);  // management slots hold staff, not horses
  Empty("Agenda");
  Add("Agenda", 1, {{"eEvenementType", 2}, {"fkIDCheval", 1}});
  Add("Agenda", 2, {{"eEvenementType", 1}, {"fkIDCheval", 1}});
  Add("Agenda", 3, {{"eEvenementType", 2}, {"fkIDCheval", 2}});
  Add("Agenda", 4, {{"eEvenementType", 2}, {"fkIDCheval", 1}});
  Set("Chevaux", 1, {{"fkIDVente_Type", 2}});
  ASSERT_EQ(PlanningRowsOf(1), 3);
  const int32_t planningRows = Rows("Planning");

  Ecurie_VendChevalJoueur(server(), 1);
  EXPECT_EQ(Slots("Alim"), (std::vector<int32_t>{2, 10, 0}));
  EXPECT_EQ(Slots("Train"), (std::vector<int32_t>{5, 0, 0}));
  EXPECT_EQ(Slots("Manage"), (std::vector<int32_t>{1, 0, 0}));
  // The deletions are final: the rows are gone, not only marked.
  EXPECT_EQ(table("Agenda").GetNumRows(), 2);
  EXPECT_EQ(Int("Agenda", 2, "Agenda_ID"), 2);
  EXPECT_EQ(Int("Agenda", 3, "Agenda_ID"), 3);
  EXPECT_EQ(table("Planning").GetNumRows(), planningRows - 3);
  EXPECT_EQ(PlanningRowsOf(1), 0);
  // The national computer stable with the fewest horses: stable 4.
  EXPECT_EQ(Int("Chevaux", 1, "fkIDEcurie"), 4);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDVente_Type"), 0);
  EXPECT_NE(log_->text.find("Cheval transf\xe9r\xe9 \xe0 l'\xe9" "curie 4\n"), std::string::npos);

  // A level-5 horse goes to a computer stable abroad.
  Set("Chevaux", 2, {{"fkIDNiveauCourse", 5}});
  Ecurie_VendChevalJoueur(server(), 2);
  EXPECT_EQ(Int("Chevaux", 2, "fkIDEcurie"), 3);
  EXPECT_EQ(table("Agenda").GetNumRows(), 1);  // its entry went with it

  // A key that names no horse changes nothing.
  Ecurie_VendChevalJoueur(server(), 0);
  Ecurie_VendChevalJoueur(server(), 99);
  EXPECT_EQ(Slots("Alim"), (std::vector<int32_t>{10, 0, 0}));
  EXPECT_EQ(table("Agenda").GetNumRows(), 1);
  EXPECT_NE(log_->text.find("Ecurie_VendChevalJoueur: no horse of key 99"), std::string::npos);
}

TEST_F(HorseTransfersTest, BoughtHorseJoinsThePlayerWithANewPlanning) {
  // Horse 3 (stable 2, on sale) has one planning row; horse 5 none.
  for (int32_t horse : {3, 5}) {
    SCOPED_TRACE(horse);
    Ecurie_AcheteChevalJoueur(server(), horse);
    EXPECT_EQ(Int("Chevaux", horse, "fkIDEcurie"), 1);
    EXPECT_EQ(Int("Chevaux", horse, "fkIDVente_Type"), 0);
    EXPECT_EQ(PlanningRowsOf(horse), 70);
    server().FilterPlanning(horse);
    EXPECT_EQ(server().Col(GameColumn::Planning_TypeEntraineur).GetInt(0, ROW_INDEX), 1);
  }
  EXPECT_EQ(PlanningRowsOf(1), 3);  // others' plannings untouched
  Ecurie_AcheteChevalJoueur(server(), 99);
  EXPECT_EQ(PlanningRowsOf(99), 0);
}

TEST_F(HorseTransfersTest, FourStallionsPerLevelByGains) {
  Empty("Chevaux");
  struct Horse {
    int32_t key, breed, level, sex, gains, boarded, ghost, stable, top;
  };
  const Horse horses[] = {
      {1, 1, 1, 1, 5000, 0, 0, 2, 0},    {2, 1, 1, 1, 9000, 0, 0, 3, 0},    // level 1: both marked
      {3, 1, 2, 1, 10000, 0, 0, 2, 1},   {4, 1, 2, 1, 60000, 0, 0, 2, 0},   {5, 1, 2, 1, 30000, 0, 0, 3, 0},
      {6, 1, 2, 1, 50000, 0, 0, 3, 0},   {7, 1, 2, 1, 20000, 0, 0, 4, 1},   {8, 1, 2, 1, 40000, 0, 0, 4, 0},
      {9, 1, 1, 2, 90000, 0, 0, 2, 1},   // a mare: cleared
      {10, 1, 2, 1, 99000, 1, 0, 2, 1},  // boarded: neither cleared nor marked
      {11, 1, 2, 1, 98000, 0, 2, 2, 0},  // a ghost
      {12, 1, 2, 1, 97000, 0, 0, 0, 0},  // without a stable
      {13, 2, 2, 1, 96000, 0, 0, 2, 1},  // another breed: untouched
  };
  for (const Horse& h : horses)
    Add("Chevaux", h.key,
        {{"fkIDRace", h.breed}, {"fkIDNiveauCourse", h.level}, {"fkIDSexe", h.sex}, {"Gains", h.gains},
         {"bEnPension", h.boarded}, {"bFantome", h.ghost}, {"fkIDEcurie", h.stable}, {"bTopEtalon", h.top}});
  Ecurie_UpdateEtalonsExt(server(), 1);
  std::vector<int32_t> marked;
  for (const Horse& h : horses)
    if (Int("Chevaux", h.key, "bTopEtalon") == 1) marked.push_back(h.key);
  // Levels 1 (two) and 2 (the four richest of six), the boarder and the
  // other breed as they were.
  EXPECT_EQ(marked, (std::vector<int32_t>{1, 2, 4, 5, 6, 8, 10, 13}));
}

}  // namespace
