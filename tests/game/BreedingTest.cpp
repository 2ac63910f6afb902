// Breeding a mare, the computer stable for a new horse, and pedigrees.
#include "database/Column.h"
#include "database/DatabaseTypes.h"
#include "database/TableSubset.h"
#include "game/ActivityCodes.h"
#include "game/Breeding.h"
#include "game/Generators.h"
#include "platform/CrtRandom.h"
#include "tests/game/RaceFixture.h"

namespace {

class BreedingTest : public RaceFixture {
protected:
  // A mare (key 30) and a sire (key 31) of breed 1 in the player's stable.
  void AddParents(Cells mare, Cells sire) {
    Add("Chevaux", 30, {{"fkIDEcurie", 1}, {"fkIDSexe", 2}, {"fkIDRace", 1}, {"Age", 6}, {"fkIDNiveauCourse", 3}});
    Set("Chevaux", 30, mare);
    Add("Chevaux", 31, {{"fkIDEcurie", 3}, {"fkIDSexe", 1}, {"fkIDRace", 1}, {"Age", 9}, {"fkIDNiveauCourse", 2}});
    Set("Chevaux", 31, sire);
  }

  // An "Agenda" row of that event type for the horse, on the calendar row
  // raceKey (added with that week).
  void AddEntry(int32_t key, int32_t type, int32_t horse, int32_t raceKey, int32_t raceWeek) {
    if (Int("Planning_Annee", raceKey, "Planning_ID") != raceKey) Add("Planning_Annee", raceKey, {{"Semaine", raceWeek}});
    Add("Agenda", key, {{"eEvenementType", type}, {"fkIDCheval", horse}, {"fkIDPlanningAnnee", raceKey}});
  }
};

TEST_F(BreedingTest, MareIsPregnantUnavailableAndLosesHerRaceEntries) {
  Set("GameInfo", 1, {{"CurrentWeek", 50}, {"OffsetPlanning", 60}});
  AddParents({}, {});
  InitHorsePlanning(server(), 30);
  Empty("Agenda");
  // Race weeks counted from week 50: before 50 they are next year's.
  AddEntry(1, 2, 30, 20, 10);  // 62: too early
  AddEntry(2, 2, 30, 21, 11);  // 63: deleted
  AddEntry(3, 2, 30, 22, 46);  // 98: deleted
  AddEntry(4, 2, 30, 23, 47);  // 99: too late
  AddEntry(5, 2, 30, 24, 51);  // 51: this year, too early
  AddEntry(6, 1, 30, 21, 11);  // not a race entry
  AddEntry(7, 2, 1, 21, 11);   // another horse's
  AddEntry(8, 2, 30, 25, 30);  // 82: deleted

  platform::CrtSrand(3);
  const int32_t foal = Ecurie_CreePoulain(server(), 30, 31);
  ASSERT_GT(foal, 0);
  EXPECT_EQ(Int("Chevaux", 30, "bGrosse"), 1);
  EXPECT_EQ(Int("Chevaux", 30, "DateDebut2ePeriode"), 11);

  server().FilterPlanning(30);
  Join& activity = server().Col(GameColumn::Planning_Activite);
  ASSERT_EQ(server().WorkingSubsetTable(WorkingSubset::SubsetPlanning)->GetNumRows(), 70);
  for (int32_t i = 0; i < 70; ++i) {
    // Weeks p + 13 to p + 47 with p = 60: rows 3 to 37 of the ring.
    const bool pregnant = i >= 3 && i <= 37;
    if (i == 60) continue;  // this week's activity is the new planning's training choice
    EXPECT_EQ(activity.GetInt(i, ROW_INDEX), pregnant ? activities::kPregnant : 11) << i;
  }

  std::vector<int32_t> kept;
  for (int32_t key = 1; key <= 8; ++key)
    if (Int("Agenda", key, "Agenda_ID") == key) kept.push_back(key);
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 4, 5, 6, 7}));

  // The foal: unborn, of the mare's breed, with its parents and a planning.
  EXPECT_EQ(Int("Chevaux", foal, "Age"), -1);
  EXPECT_EQ(Int("Chevaux", foal, "Age_Semaine"), 0);
  EXPECT_EQ(Int("Chevaux", foal, "AgeTotal_Semaine"), 0);
  EXPECT_EQ(Int("Chevaux", foal, "fkIDRace"), 1);
  EXPECT_EQ(Int("Chevaux", foal, "fkIDPere"), 31);
  EXPECT_EQ(Int("Chevaux", foal, "fkIDMere"), 30);
  server().FilterPlanning(foal);
  EXPECT_EQ(server().WorkingSubsetTable(WorkingSubset::SubsetPlanning)->GetNumRows(), 70);
}

// The horse table refuses the foal's row (one of its columns already holds
// as many rows as a table may): the mare stays open, with her planning and
// her race entries, and no horse is added.
TEST_F(BreedingTest, AFoalThatCannotBeMadeLeavesTheMareAsSheWas) {
  Set("GameInfo", 1, {{"CurrentWeek", 50}, {"OffsetPlanning", 60}});
  AddParents({}, {});
  InitHorsePlanning(server(), 30);
  Empty("Agenda");
  AddEntry(2, 2, 30, 21, 11);  // a race in the weeks she would carry the foal
  server().FilterPlanning(30);
  Join& activity = server().Col(GameColumn::Planning_Activite);
  std::vector<int32_t> plan;
  for (int32_t i = 0; i < 70; ++i) plan.push_back(activity.GetInt(i, ROW_INDEX));

  Table& horses = table("Chevaux");
  const int32_t rows = horses.GetNumRows();
  Column* full = horses.GetColumn(horses.GetColumnIndex("bLocked"));
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(full->SetNumRows(kMaxRows));
  log_->Clear();
  EXPECT_EQ(Ecurie_CreePoulain(server(), 30, 31), 0);
  ASSERT_TRUE(full->SetNumRows(rows));

  EXPECT_EQ(Rows("Chevaux"), rows);
  EXPECT_EQ(Int("Chevaux", 30, "bGrosse"), 0);
  EXPECT_EQ(Int("Chevaux", 30, "DateDebut2ePeriode"), 0);
  server().FilterPlanning(30);
  for (int32_t i = 0; i < 70; ++i) EXPECT_EQ(activity.GetInt(i, ROW_INDEX), plan[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(Int("Agenda", 2, "Agenda_ID"), 2);
  EXPECT_NE(log_->text.find("Ecurie_CreePoulain: no foal could be made for mare 30"), std::string::npos) << log_->text;
}

TEST_F(BreedingTest, KeysThatNameNoHorseBreedNothing) {
  AddParents({}, {});
  const int32_t horses = Rows("Chevaux");
  const int32_t planning = Rows("Planning");
  for (auto [mare, sire] : {std::pair{0, 31}, std::pair{30, 99}, std::pair{-4, 31}}) {
    EXPECT_EQ(Ecurie_CreePoulain(server(), mare, sire), 0);
    EXPECT_EQ(Rows("Chevaux"), horses);
  }
  EXPECT_EQ(Int("Chevaux", 30, "bGrosse"), 0);
  EXPECT_EQ(Rows("Planning"), planning);
  EXPECT_EQ(Int("Planning", 1, "Activite"), 13);  // the sample's, untouched
  EXPECT_NE(log_->text.find("Ecurie_CreePoulain: no horse of key 0 or 31"), std::string::npos);
}

// The foal's characteristics mix the parents' by their heredity weights, one
// random factor in [0.9, 1.1] per characteristic; the foal's transmission is
// one parent's.
TEST_F(BreedingTest, FoalMixesItsParentsByTheirTransmission) {
  const struct {
    float tm, ts;
    double mareWeight;
  } cases[] = {
      {50.0f, 50.0f, 0.7},
      {60.0f, 20.0f, 0.875},  // a = 0.525, b = 0.075
      {0.0f, 0.0f, 0.7},      // no transmission at all: the plain weights
      {0.0f, 40.0f, 0.0},
  };
  uint32_t seed = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tm);
    Empty("Chevaux");
    // Current and initial values differ: 5% of the gain counts.
    AddParents({{"Transmission", c.tm}, {"PuissanceCarac", 80}, {"PuissanceCaracInitiale", 60}, {"Endurance", 70},
                {"EnduranceInitiale", 70}, {"Acceleration", 90}, {"AccelerationInitiale", 50}},
               {{"Transmission", c.ts}, {"PuissanceCarac", 40}, {"PuissanceCaracInitiale", 40}, {"Endurance", 30},
                {"EnduranceInitiale", 20}, {"Acceleration", 60}, {"AccelerationInitiale", 60}});
    // The foal's draws start where a plain new horse's end.
    platform::CrtSrand(++seed);
    const int32_t probe = CreateRandomHorse(server(), 0, 1, 2, 0);
    // Its name is not the foal's to avoid: the foal draws it as the probe did.
    db().SetStringData("Chevaux.Nom", ROW_KEY, probe, "");
    platform::CrtRandom r(platform::ProcessRandom().State());
    platform::CrtSrand(seed);
    const int32_t foal = Ecurie_CreePoulain(server(), 30, 31);
    ASSERT_GT(foal, probe);

    const double mare[3] = {60 + 0.05 * 20, 70, 50 + 0.05 * 40};
    const double sire[3] = {40, 20 + 0.05 * 10, 60};
    const char* current[3] = {"PuissanceCarac", "Endurance", "Acceleration"};
    const char* initial[3] = {"PuissanceCaracInitiale", "EnduranceInitiale", "AccelerationInitiale"};
    for (int32_t i = 0; i < 3; ++i) {
      const float factor = 0.9f + static_cast<float>(r.Next()) / 32767.0f * (1.1f - 0.9f);
      const double expected = factor * (mare[i] * c.mareWeight + sire[i] * (1.0 - c.mareWeight));
      EXPECT_FLOAT_EQ(Float("Chevaux", foal, current[i]), static_cast<float>(expected)) << current[i];
      EXPECT_FLOAT_EQ(Float("Chevaux", foal, initial[i]), static_cast<float>(expected)) << initial[i];
    }
    const bool fromSire = static_cast<float>(r.Next()) / 32767.0f <= 0.5f;
    EXPECT_FLOAT_EQ(Float("Chevaux", foal, "Transmission"), fromSire ? c.ts : c.tm);
  }
}

TEST_F(BreedingTest, ComputerStableWithTheFewestHorses) {
  // Sample: stable 1 (player, national) horses 1, 2, 10; stable 2 (player 2)
  // horses 3, 4 (boarded); stable 3 (computer, not national) 5, 9; stable 4
  // (computer, national) 8, and 7 a ghost.
  Set("Ecurie", 3, {{"NbChevaux", 40}});
  EXPECT_EQ(ChooseAIStable(server(), 1), 4);
  EXPECT_EQ(ChooseAIStable(server(), 0), 3);
  const int32_t expected[4] = {3, 2, 2, 1};
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(Int("Ecurie", k, "NbChevaux"), expected[k - 1]) << k;

  // Two empty computer stables: the first in row order of equal counts.
  Add("Ecurie", 5, {{"bNationale", 1}});
  Add("Ecurie", 6, {{"bNationale", 1}});
  EXPECT_EQ(ChooseAIStable(server(), 1), 5);
  Add("Chevaux", 40, {{"fkIDEcurie", 5}});
  EXPECT_EQ(ChooseAIStable(server(), 1), 6);
  // A horse whose stable names no row is counted nowhere.
  Add("Chevaux", 41, {{"fkIDEcurie", 77}});
  EXPECT_EQ(ChooseAIStable(server(), 1), 6);
  // No computer stable of that kind.
  EXPECT_EQ(ChooseAIStable(server(), 2), kFallbackAIStable);
}

TEST_F(BreedingTest, PedigreeFromLesserOlderHorsesOutsideStableOne) {
  Empty("Chevaux");
  struct Horse {
    int32_t key, stable, breed, age, sex, ghost;
    float score;  // each initial characteristic is a third of it
  };
  const Horse horses[] = {
      {1, 2, 1, 3, 1, 0, 150},   // the horse
      {2, 3, 1, 6, 1, 0, 200},   // better: never a parent of horse 1
      {3, 3, 1, 6, 1, 0, 140},   // the sire
      {4, 1, 1, 8, 2, 0, 130},   // stable 1: left out
      {5, 0, 1, 5, 2, 0, 120},   // no stable, but only 5 years old (not above 3 + 2)
      {6, 4, 1, 9, 2, 2, 110},   // a retired mare: the dam
      {7, 3, 2, 9, 1, 0, 145},   // a trotter
      {8, 3, 1, 10, 1, 0, 100},  // a sire further down
      {9, 0, 1, 12, 2, 0, 90},   // a dam further down
  };
  for (const Horse& h : horses)
    Add("Chevaux", h.key,
        {{"fkIDEcurie", h.stable}, {"fkIDRace", h.breed}, {"Age", h.age}, {"fkIDSexe", h.sex}, {"bFantome", h.ghost},
         {"PuissanceCaracInitiale", h.score / 3}, {"AccelerationInitiale", h.score / 3},
         {"EnduranceInitiale", h.score / 3}, {"fScoreTemp", -1}});

  AssignPedigree(server(), 1);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDPere"), 3);
  EXPECT_EQ(Int("Chevaux", 1, "fkIDMere"), 6);
  // Every horse outside stable 1 has its score rewritten; stable 1's keeps it.
  EXPECT_NEAR(Float("Chevaux", 7, "fScoreTemp"), 145.0f, 1e-3);
  EXPECT_NEAR(Float("Chevaux", 9, "fScoreTemp"), 90.0f, 1e-3);
  EXPECT_FLOAT_EQ(Float("Chevaux", 4, "fScoreTemp"), -1.0f);

  // The best horse gets parents from below it only: sire 8 (10 > 6 + 2), dam 9.
  AssignPedigree(server(), 2);
  EXPECT_EQ(Int("Chevaux", 2, "fkIDPere"), 8);
  EXPECT_EQ(Int("Chevaux", 2, "fkIDMere"), 6);

  const struct {
    int32_t stable, breed, age;
    bool gets;
  } cases[] = {
      {2, 1, 6, true}, {2, 1, 7, false}, {2, 2, 7, true}, {2, 2, 8, false},
      {1, 1, 3, false},  // stable 1
  };
  for (const auto& c : cases) {
    Set("Chevaux", 1, {{"fkIDEcurie", c.stable}, {"fkIDRace", c.breed}, {"Age", c.age}, {"fkIDPere", 0}, {"fkIDMere", 0}});
    // Trotter parents for the trotter cases.
    Set("Chevaux", 7, {{"Age", 20}});
    AssignPedigree(server(), 1);
    EXPECT_EQ(Int("Chevaux", 1, "fkIDPere") != 0, c.gets) << c.stable << " " << c.breed << " " << c.age;
  }
  // A key that names no horse changes nothing.
  AssignPedigree(server(), 99);
}

}  // namespace
