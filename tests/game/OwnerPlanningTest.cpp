// The owner's time budget and his slots.
#include <algorithm>

#include "game/OwnerPlanning.h"
#include "tests/game/StableFixture.h"

namespace {

class OwnerPlanningTest : public StableFixture {
 protected:
  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
  }

  // h horses, s staff and b built slots of player 1, with a few rows that
  // must not count: a boarder, a ghost, another stable's horse, a staff
  // member of player 2, an empty slot.
  void Populate(int32_t h, int32_t s, int32_t b) {
    int32_t key = 1;
    for (int32_t i = 0; i < h; ++i) AddHorse(key++, 1);
    AddHorse(key++, 1, {{"bEnPension", 3}});
    AddHorse(key++, 1, {{"bFantome", 1}});
    AddHorse(key++, 2);
    for (int32_t i = 0; i < s; ++i) Add("Personnel_Int", i + 1, {{"fkIDJoueur", 1}, {"Type", 1}});
    Add("Personnel_Int", s + 1, {{"fkIDJoueur", 2}, {"Type", 1}});
    Add("Batiments_DB", 1, {{"Type", 4}, {"Niveau", 1}});
    for (int32_t i = 0; i < b; ++i) Add("Batiments", i + 1, {{"fkIDBatiment", 1}});
    Add("Batiments", b + 1);
  }
};

const char* const kSlots[12] = {"fkIDCheval_Alim1", "fkIDCheval_Train1", "fkIDCheval_Manage1", "fkIDCheval_Bat1",
                                "fkIDCheval_Alim2", "fkIDCheval_Train2", "fkIDCheval_Manage2", "fkIDCheval_Bat2",
                                "fkIDCheval_Alim3", "fkIDCheval_Train3", "fkIDCheval_Manage3", "fkIDCheval_Bat3"};

TEST_F(OwnerPlanningTest, TokensCutTheLastFilledSlots) {
  const struct {
    const char* name;
    int32_t horses, staff, buildings;
    std::vector<int32_t> filled;  // indexes into kSlots, in the order of kSlots
    int32_t tokens;
    std::vector<int32_t> kept;
    int32_t jetons[4];  // Alim, Train, Manage, Bat
  } cases[] = {
      // B = 2 x 30 - 15 - 6 = 39: 3 tokens; the last of four filled slots goes.
      {"four slots, three tokens", 20, 5, 6, {0, 1, 4, 11}, 3, {0, 1, 4}, {2, 1, 0, 0}},
      {"first slots of each list", 20, 5, 6, {0, 1, 2, 3}, 3, {0, 1, 2}, {1, 1, 1, 0}},
      // B = 2 x (50 - 60) < 0: no token, every slot emptied.
      {"too many horses", 60, 0, 0, {0, 3, 6, 9, 11}, 0, {}, {0, 0, 0, 0}},
      // B = 100 - 0 - 0: 10 tokens, two used.
      {"empty stable", 0, 0, 0, {2, 7}, 10, {2, 7}, {0, 0, 1, 1}},
      // B = 2 x 45 - 3 - 1 = 86: 8 tokens, all five slots kept.
      {"small stable", 5, 1, 1, {0, 1, 5, 8, 10}, 8, {0, 1, 5, 8, 10}, {2, 2, 1, 0}},
      // B = 2 x 46 - 81 - 2 = 9: no whole token.
      {"nine points", 4, 27, 2, {1}, 0, {}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyStable();
    Populate(c.horses, c.staff, c.buildings);
    for (int32_t i : c.filled) Set("Planning_Proprio", 1, {{kSlots[i], 100 + i}});
    Ecurie_UpdatePlanningJoueur(server(), 1);
    for (int32_t i = 0; i < 12; ++i) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
      EXPECT_EQ(Int("Planning_Proprio", 1, kSlots[i]), kept ? 100 + i : 0) << kSlots[i];
    }
    const char* jetons[4] = {"Jetons_Alim", "Jetons_Train", "Jetons_Manage", "Jetons_Bat"};
    for (int32_t l = 0; l < 4; ++l) EXPECT_EQ(Int("Planning_Proprio", 1, jetons[l]), c.jetons[l]) << jetons[l];
    EXPECT_EQ(Int("Planning_Proprio", 1, "BudgetJeton"), c.tokens - static_cast<int32_t>(c.kept.size()));
    EXPECT_EQ(Int("Planning_Proprio", 1, "TpsMini_Alim"), c.horses);
    EXPECT_EQ(Int("Planning_Proprio", 1, "TpsMini_Train"), c.horses);
    EXPECT_EQ(Int("Planning_Proprio", 1, "TpsMini_Manage"), 3 * c.staff);
    EXPECT_EQ(Int("Planning_Proprio", 1, "TpsMini_Bat"), c.buildings);
  }
}

TEST_F(OwnerPlanningTest, OtherPlayersAndUnknownKeys) {
  Populate(2, 1, 0);
  Set("Joueurs", 2, {{"fkIDEcurie", 2}});
  Set("Planning_Proprio", 2, {{"fkIDCheval_Alim1", 7}});
  // Player 2 has one horse (key 5), his staff member and no building:
  // B = 2 x 49 - 3 = 95.
  Ecurie_UpdatePlanningJoueur(server(), 2);
  EXPECT_EQ(Int("Planning_Proprio", 2, "TpsMini_Alim"), 1);
  EXPECT_EQ(Int("Planning_Proprio", 2, "BudgetJeton"), 8);
  EXPECT_EQ(Int("Planning_Proprio", 2, "Jetons_Alim"), 1);
  EXPECT_EQ(Int("Planning_Proprio", 1, "TpsMini_Alim"), 0);
  // A player key that names no player changes nothing.
  Ecurie_UpdatePlanningJoueur(server(), 0);
  Ecurie_UpdatePlanningJoueur(server(), 77);
  EXPECT_EQ(Int("Planning_Proprio", 1, "BudgetJeton"), 0);
}

TEST_F(OwnerPlanningTest, OwnerManagedLooksAtTheHumanPlayersSlots) {
  Set("Planning_Proprio", 1, {{"fkIDCheval_Manage2", 4}, {"fkIDCheval_Bat3", 9}, {"fkIDCheval_Alim1", 4}});
  Set("Planning_Proprio", 2, {{"fkIDCheval_Train1", 5}});
  const struct {
    int32_t list, key, expected;
  } cases[] = {
      {2, 4, 1},
      {0, 4, 1},
      {3, 9, 1},
      {1, 4, 0},
      {3, 4, 0},
      {1, 5, 0},
      // The empty slots hold 0, which names nothing.
      {2, 0, 0},
      {1, 0, 0},
      {-1, 4, 0},
      {4, 4, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnerManaged(server(), c.list, c.key), c.expected) << c.list << " " << c.key;
}

}  // namespace
