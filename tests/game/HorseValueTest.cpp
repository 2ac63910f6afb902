// A horse's market value: the value class, and whole values checked against
// an independent reference (horse_value_reference.py beside this file).
#include "game/HorseValue.h"
#include "platform/CrtRandom.h"
#include "tests/game/RaceFixture.h"

namespace {

class HorseValueTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    // The fixture rewrites the price and race-gain tables itself, so every value these tests
    // expect depends only on the rows set here and on horse 1.
    Empty("Prix_Cheval");
    // Each price row scales with its key: row 3, for example, holds 3000 for Gallop_15 and 3600
    // for Trot_5min.
    for (int32_t k = 1; k <= 10; ++k)
      Add("Prix_Cheval", k, {{"Gallop_15", 1000 * k}, {"Gallop_5min", 1500 * k}, {"Trot_14", 800 * k}, {"Trot_5min", 1200 * k}});
    Empty("Gain_Course");
    const int32_t gainMax[5] = {20000, 50000, 150000, 500000, 1000000};
    // Key k takes gainMax[k - 1], so key 1 caps at 20000 and key 5 at 1000000.
    for (int32_t k = 1; k <= 5; ++k) Add("Gain_Course", k, {{"GainMax", gainMax[k - 1]}});
  }

  // Horse 1 as the reference's base horse with the case's changes.
  void SetHorse(Cells changes) {
    // Every column that any case changes is written here first, so one case's changes never carry
    // over into the next case on the same horse.
    Set("Chevaux", 1,
        {{"Age", 4}, {"fkIDRace", 1}, {"fkIDSexe", 1}, {"fkIDNiveauCourse", 1}, {"PuissanceCarac", 54},
         {"PuissanceCaracInitiale", 50}, {"Endurance", 54}, {"EnduranceInitiale", 50}, {"Acceleration", 54},
         {"AccelerationInitiale", 50}, {"Resistance", 60}, {"Technique", 20}, {"Adaptabilite", 18},
         {"Discipline", 55}, {"Connaissance", 3}, {"NbrdeCourses", 0}, {"NbrPremier", 0}, {"NbrDeuxieme", 0},
         {"NbrTroisieme", 0}, {"NbrQuatrieme", 0}, {"NbrCinquieme", 0}, {"NbrSixieme", 0}, {"Transmission", 50},
         {"EnduranceActuelle", 40}, {"Blessure", 6}, {"Forme", 85}, {"Gains", 0}, {"GainsAnnee", 0}});
    // The changes are applied after the base values so they override them; an empty list leaves
    // the base horse as it is.
    Set("Chevaux", 1, changes);
  }
};

TEST_F(HorseValueTest, ValueClassFromPotentialAndRaceLevel) {
  const struct {
    float mean;
    int32_t level;
    int32_t expected;
  } cases[] = {
      {30.0f, 1, 1}, {41.9f, 1, 1}, {42.0f, 1, 2}, {54.0f, 1, 3}, {77.9f, 1, 4}, {78.0f, 1, 5}, {120.0f, 1, 5},
      {10.0f, 1, 1}, {30.0f, 4, 4}, {60.0f, 2, 3},
      // A race level outside 1 to 5 still names a price band.
      {30.0f, 9, 5}, {54.0f, 0, 3}, {20.0f, -3, 1},
  };
  // At level 1, a mean below 42 gives class 1, 42 gives class 2, and 78 or more gives class 5; a
  // level outside 1 to 5 still yields a class from 1 to 5.
  for (const auto& c : cases) EXPECT_EQ(HorseValueClass(c.mean, c.level), c.expected) << c.mean << " " << c.level;
}

TEST_F(HorseValueTest, ValuesMatchTheReference) {
  const struct {
    const char* name;
    Cells changes;
    uint32_t seed;
    int32_t value;
  } cases[] = {
      {"age 0", {{"Age", 0}}, 11, 0},
      {"class 3 no race", {}, 11, 4800},
      {"mare trotter level 4 with races",
       {{"fkIDRace", 2}, {"fkIDSexe", 2}, {"Age", 6}, {"fkIDNiveauCourse", 4}, {"NbrdeCourses", 10},
        {"NbrPremier", 2}, {"NbrDeuxieme", 1}, {"NbrTroisieme", 3}, {"NbrSixieme", 1}, {"Gains", 300000},
        {"GainsAnnee", 90000}},
       12, 8600},
      {"class 5 galloper",
       {{"Age", 7}, {"PuissanceCarac", 80}, {"Endurance", 82}, {"Acceleration", 79}, {"PuissanceCaracInitiale", 75},
        {"EnduranceInitiale", 77}, {"AccelerationInitiale", 70}, {"Connaissance", 9}, {"Gains", 800000},
        {"GainsAnnee", 200000}, {"NbrdeCourses", 20}, {"NbrPremier", 8}, {"NbrDeuxieme", 4}},
       13, 13190},
      {"young trotter with year gains above total",
       {{"fkIDRace", 2}, {"Age", 3}, {"PuissanceCarac", 40}, {"Endurance", 35}, {"Acceleration", 30},
        {"Gains", 20000}, {"GainsAnnee", 50000}},
       14, 1370},
      {"no endurance, no resistance", {{"Endurance", 0}, {"Resistance", 0}, {"Age", 5}}, 15, 2240},
  };
  for (const auto& c : cases) {
    SetHorse(c.changes);
    // HorseValue draws from the process random generator, so the seed is reset before each call to
    // keep the expected values reproducible.
    platform::CrtSrand(c.seed);
    EXPECT_EQ(HorseValue(server(), 1), c.value) << c.name;
  }
}

TEST_F(HorseValueTest, AgeZeroDrawsNothingAndAKeyThatNamesNoHorseIsWorthNothing) {
  SetHorse({{"Age", 0}});
  platform::CrtSrand(77);
  EXPECT_EQ(HorseValue(server(), 1), 0);
  // The generator's state still equals the seed, which shows that no draw was made for a horse of
  // age 0.
  EXPECT_EQ(platform::ProcessRandom().State(), 77u);
  // A key that names no horse reads as a foal of age 0.
  EXPECT_EQ(HorseValue(server(), 999), 0);
}

}  // namespace
