// The player's building slots: weather blocking, bonuses, the search by type,
// works in progress, free box places and the choice of a slot to build.
#include "game/Buildings.h"
#include "platform/CrtRandom.h"
#include "tests/game/RaceFixture.h"

namespace {

class BuildingsTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    // Catalogue: row index 0 is a placeholder; then three levels of each
    // type: boxes (keys 2-4), infirmary (5-7), never proposed (8-10), type 5
    // (11-13).
    Empty("Batiments_DB");
    Add("Batiments_DB", 1, {{"Type", 0}});
    const int32_t types[4] = {kBuildingBoxes, kBuildingInfirmary, kBuildingNeverProposed, 5};
    for (int32_t t = 0; t < 4; ++t) {
      for (int32_t level = 1; level <= 3; ++level) {
        const int32_t key = 2 + 3 * t + level - 1;
        Add("Batiments_DB", key,
            {{"Type", types[t]}, {"Niveau", level}, {"EntretienParSem", 100 * key}, {"BonusTrain", 0.5 * key},
             {"BonusEntretien", 0.25 * key}, {"PrixAchat", 1000 * key}});
      }
    }
    Empty("Batiments");
    // slot: built, under construction, base, prerequisite slot, sensitive.
    const int32_t slots[9][5] = {
        {2, 0, 2, 0, 1},   // 1: boxes level 1, sensitive
        {3, 0, 2, 0, 0},   // 2: boxes level 2
        {2, 0, 2, 0, 0},   // 3: boxes level 1
        {0, 0, 5, 1, 0},   // 4: infirmary to build, prerequisite slot 1 built
        {0, 6, 5, 0, 0},   // 5: infirmary level 2 being built
        {0, 0, 8, 0, 0},   // 6: a type never proposed
        {0, 0, 11, 5, 0},  // 7: prerequisite slot 5 only being built
        {0, 0, 11, 0, 0},  // 8: free to build
        {12, 0, 11, 0, 1}, // 9: type 5 level 2, sensitive
    };
    for (int32_t i = 0; i < 9; ++i)
      Add("Batiments", i + 1,
          {{"fkIDBatiment", slots[i][0]}, {"fkIDBatenConstr", slots[i][1]}, {"fkIDBatimentBase", slots[i][2]},
           {"fkIDPreRequis", slots[i][3]}, {"bSensiblePluie", slots[i][4]}, {"Dyn_Achetable", 1}});
  }

  void Weather(int32_t frost, int32_t rain) { Set("GameInfo", 1, {{"bGele", frost}, {"bPluie", rain}}); }
};

TEST_F(BuildingsTest, FrostOrRainBlocksSensitiveBuildingsAndTheirBonuses) {
  const struct {
    int32_t frost, rain;
    int32_t usable1, usable2;
    float boxes, type5, upkeep;
  } cases[] = {
      // Box bonuses: 1.0 + 1.5 + 1.0; type 5: 6.0; upkeep: 0.5 + 0.75 + 0.5 + 3.0.
      {0, 0, 1, 1, 3.5f, 6.0f, 4.75f},
      {1, 0, 0, 1, 2.5f, 0.0f, 1.25f},
      {0, 1, 0, 1, 2.5f, 0.0f, 1.25f},
      {1, 1, 0, 1, 2.5f, 0.0f, 1.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frost) + " " + std::to_string(c.rain));
    Weather(c.frost, c.rain);
    EXPECT_EQ(IsBuildingUsable(server(), 1), c.usable1);
    EXPECT_EQ(IsBuildingUsable(server(), 2), c.usable2);
    EXPECT_FLOAT_EQ(BuildingTrainingBonus(server(), kBuildingBoxes), c.boxes);
    EXPECT_FLOAT_EQ(BuildingTrainingBonus(server(), 5), c.type5);
    EXPECT_FLOAT_EQ(BuildingUpkeepBonus(server()), c.upkeep);
    // Being built gives no bonus.
    EXPECT_FLOAT_EQ(BuildingTrainingBonus(server(), kBuildingInfirmary), 0.0f);
  }
  // A slot key that names nothing is not sensitive.
  Weather(1, 1);
  EXPECT_EQ(IsBuildingUsable(server(), 99), 1);
  // The only box building sensitive, in frost: no box bonus at all.
  Set("Batiments", 2, {{"bSensiblePluie", 1}});
  Set("Batiments", 3, {{"fkIDBatiment", 0}});
  EXPECT_FLOAT_EQ(BuildingTrainingBonus(server(), kBuildingBoxes), 0.0f);
}

TEST_F(BuildingsTest, FindByTypeGivesLevelAndSlotOrTheFirstLevelsUpkeep) {
  const struct {
    int32_t type;
    int32_t found, upkeep, level, slot;
  } cases[] = {
      {kBuildingBoxes, 1, -1, 1, 1},  // the first in row order: slot 1, level 1
      {5, 1, -1, 2, 9},
      {kBuildingInfirmary, 0, 500, -1, -1},  // only being built: catalogue row index 4 (key 5)
      {kBuildingNeverProposed, 0, 800, -1, -1},
      {99, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    int32_t upkeep = -1;
    int32_t level = -1;
    int32_t slot = -1;
    EXPECT_EQ(FindBuildingOfType(server(), c.type, &upkeep, &level, &slot), c.found);
    EXPECT_EQ(upkeep, c.upkeep);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(FindBuildingOfType(server(), c.type), c.found);
  }
  // Weather does not hide a building from the search.
  Weather(1, 0);
  EXPECT_EQ(FindBuildingOfType(server(), 5), 1);
}

TEST_F(BuildingsTest, UnderConstructionByTypeAndLevel) {
  const struct {
    int32_t type, level, expected;
  } cases[] = {{kBuildingInfirmary, 0, 1}, {kBuildingInfirmary, 2, 1}, {kBuildingInfirmary, 1, 0},
               {kBuildingBoxes, 0, 0},     {5, 0, 0},                  {99, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(IsTypeUnderConstruction(server(), c.type, c.level), c.expected) << c.type << " " << c.level;
}

TEST_F(BuildingsTest, FreeBoxPlacesCountThePlayersHorses) {
  // Three box buildings: six places. The player's stable (1) has horses 1, 2
  // and 10 in the sample.
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 3);
  Add("Chevaux", 20, {{"fkIDEcurie", 1}, {"bEnPension", 1}});  // a boarder counts
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 2);
  Add("Chevaux", 21, {{"fkIDEcurie", 1}, {"bFantome", 2}});  // a retired horse does not
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 2);
  for (int32_t key = 22; key < 25; ++key) Add("Chevaux", key, {{"fkIDEcurie", 1}});
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 0);  // seven horses
  Add("Chevaux", 25, {{"fkIDEcurie", 1}});
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 0);  // never below 0
  // A box only being built gives no place.
  Set("Batiments", 2, {{"fkIDBatiment", 0}, {"fkIDBatenConstr", 3}});
  Set("Chevaux", 25, {{"fkIDEcurie", 2}});
  for (int32_t key = 22; key < 25; ++key) Set("Chevaux", key, {{"fkIDEcurie", 2}});
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 0);
  Set("Chevaux", 20, {{"fkIDEcurie", 2}});
  EXPECT_EQ(Ecurie_GetPlacesDsBox(server()), 1);
}

TEST_F(BuildingsTest, PickMarksBuildableSlotsAndDrawsOne) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    platform::CrtSrand(seed);
    platform::CrtRandom r(seed);
    const int32_t expected = r.Next() % 2 == 0 ? 4 : 8;
    EXPECT_EQ(PickBuildableBuilding(server()), expected) << seed;
    for (int32_t slot = 1; slot <= 9; ++slot)
      EXPECT_EQ(Int("Batiments", slot, "Dyn_Achetable"), slot == 4 || slot == 8 ? 1 : 0) << slot;
  }
  // Slot 7 becomes buildable once its prerequisite is built.
  Set("Batiments", 5, {{"fkIDBatiment", 6}, {"fkIDBatenConstr", 0}});
  PickBuildableBuilding(server());
  EXPECT_EQ(Int("Batiments", 7, "Dyn_Achetable"), 1);

  // Nothing left to build: 0, and no draw.
  for (int32_t slot : {4, 7, 8}) Set("Batiments", slot, {{"fkIDBatenConstr", 2}});
  platform::CrtSrand(9);
  EXPECT_EQ(PickBuildableBuilding(server()), 0);
  EXPECT_EQ(platform::ProcessRandom().State(), 9u);
}

}  // namespace
