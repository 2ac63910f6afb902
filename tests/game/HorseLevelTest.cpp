// A horse's race level from its gains, and the messages that tell the player
// of a rise.
#include "game/HorseLevel.h"
#include "tests/game/RaceFixture.h"

namespace {

class HorseLevelTest : public RaceFixture {
protected:
  // Three levels by key: level 1 up to 10000 in gains, level 2 up to 50000, level 3 up to 200000.
  void SetUp() override {
    RaceFixture::SetUp();
    Empty("GainsMaxGrp");
    Add("GainsMaxGrp", 1, {{"GainsMax", 10000}});
    Add("GainsMaxGrp", 2, {{"GainsMax", 50000}});
    Add("GainsMaxGrp", 3, {{"GainsMax", 200000}});
  }
};

TEST_F(HorseLevelTest, LevelIsTheFirstRowWhoseMaximumReachesTheGains) {
  const struct {
    int32_t gains;
    int32_t level;
  } cases[] = {{0, 1}, {10000, 1}, {10001, 2}, {50000, 2}, {50001, 3}, {200000, 3}, {200001, 3}, {-5, 1}};
  for (const auto& c : cases) {
    // Level 9 is none of the three rows, so each case shows that the level was written afresh.
    Set("Chevaux", 5, {{"Gains", c.gains}, {"fkIDNiveauCourse", 9}});
    UpdateHorseLevel(server(), 5, 0);
    EXPECT_EQ(Int("Chevaux", 5, "fkIDNiveauCourse"), c.level) << c.gains;
  }
}

TEST_F(HorseLevelTest, RiseIsToldToThePlayerOnlyWithTheFlag) {
  const int32_t infos = Rows("Informations");
  const int32_t news = Rows("News");
  // Horse 1 is in the player's stable (stable 1), horse 3 in stable 2.
  Set("Chevaux", 1, {{"Gains", 60000}, {"fkIDNiveauCourse", 1}});
  // With the last argument 0 the level still rises (60000 is above 50000, so level 3), but nothing
  // is told.
  UpdateHorseLevel(server(), 1, 0);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDNiveauCourse"), 3);
  EXPECT_EQ(Rows("Informations"), infos);

  Set("Chevaux", 1, {{"fkIDNiveauCourse", 1}});
  // With the flag, a rise of the player's horse makes one Informations row and no News row.
  UpdateHorseLevel(server(), 1, 1);
  ASSERT_EQ(Rows("Informations"), infos + 1);
  Table& info = table("Informations");
  // The message is taken to be the last row added.
  const int32_t infoKey = info.RowToKey(info.GetNumRows() - 1);
  EXPECT_EQ(Int("Informations", infoKey, "eType"), 0);
  EXPECT_EQ(Int("Informations", infoKey, "fkIDformated_Text"), 173);
  EXPECT_EQ(Int("Informations", infoKey, "fkIDCheval"), 1);
  EXPECT_EQ(Rows("News"), news);

  Set("Chevaux", 3, {{"Gains", 20000}, {"fkIDNiveauCourse", 1}});
  // Gains of 20000 give level 2; a rise in another stable goes to News instead.
  UpdateHorseLevel(server(), 3, 1);
  ASSERT_EQ(Rows("News"), news + 1);
  Table& items = table("News");
  const int32_t newsKey = items.RowToKey(items.GetNumRows() - 1);
  EXPECT_EQ(Int("News", newsKey, "eType"), 3);
  EXPECT_EQ(Int("News", newsKey, "fkIDformated_Text"), 174);
  EXPECT_EQ(Text("News", newsKey, "DataString1"), "Vent du Nord");

  // A fall is stored but told to nobody.
  Set("Chevaux", 3, {{"Gains", 0}});
  UpdateHorseLevel(server(), 3, 1);
  EXPECT_EQ(Int("Chevaux", 3, "fkIDNiveauCourse"), 1);
  EXPECT_EQ(Rows("News"), news + 1);
  EXPECT_EQ(Rows("Informations"), infos + 1);
}

TEST_F(HorseLevelTest, UnknownHorseOrNoLevelsChangeNothing) {
  UpdateHorseLevel(server(), 999, 1);
  UpdateHorseLevel(server(), 0, 1);
  Empty("GainsMaxGrp");
  Set("Chevaux", 5, {{"Gains", 1}, {"fkIDNiveauCourse", 3}});
  // With no level rows the stored level 3 stays, even though gains of 1 would give level 1.
  UpdateHorseLevel(server(), 5, 1);
  EXPECT_EQ(Int("Chevaux", 5, "fkIDNiveauCourse"), 3);
}

}  // namespace
