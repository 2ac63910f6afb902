// Whole races on the sample database: each race type run from its grid to
// the finish in fixed steps, the results written back, the same seed giving
// the same race.
#include <algorithm>
#include <set>
#include <vector>

#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

struct RunnerResult {
  int32_t horse;
  int32_t place;
  float time;
  float distance;
  float lateral;
  float energy;
  bool operator==(const RunnerResult&) const = default;
};

std::vector<RunnerResult> Results(const WorldServer& world) {
  std::vector<RunnerResult> out;
  for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
    const Runner& r = *world.RunnerAt(i);
    out.push_back({r.horseId, r.place, r.finishTime, r.distance, r.lateral, r.stats.energy});
  }
  return out;
}

}  // namespace

class RaceScenarioTest : public RaceWorldFixture {};

// Race 1 of the sample (1800 on the grass course, four runners) run as each
// type: every runner finishes with a place of its own in a time per
// kilometre a horse of that discipline makes, and the entries hold it.
TEST_F(RaceScenarioTest, EveryTypeRunsToAPlausibleFinish) {
  struct Case {
    int32_t type;
    float fastestKm;  // seconds per kilometre
    float slowestKm;
  };
  const Case cases[] = {{kRaceGallop, 45.0f, 75.0f},
                        {kRaceHurdles, 45.0f, 80.0f},
                        {kRaceTrotRidden, 60.0f, 95.0f},
                        {kRaceTrotHarness, 60.0f, 95.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ChooseRace(1, c.type);
    WorldServer& world = MakeWorld();
    ASSERT_EQ(world.GetRunnerCount(), 4);
    EXPECT_EQ(descriptor_.raceType, c.type);
    EXPECT_EQ(descriptor_.sulky, c.type == kRaceTrotHarness ? 1 : 0);
    RunToFinish(world);
    ASSERT_EQ(world.GetRaceState(), kStateFinished);

    const float km = world.Track().GetRaceLength() / 1000.0f;
    std::set<int32_t> places;
    for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
      const Runner& r = *world.RunnerAt(i);
      SCOPED_TRACE(r.horseId);
      EXPECT_EQ(r.finished, 1);
      EXPECT_EQ(r.stats.disqualified, 0);
      places.insert(r.place);
      EXPECT_GE(r.finishTime / km, c.fastestKm);
      EXPECT_LE(r.finishTime / km, c.slowestKm);
      EXPECT_EQ(Int("CurrentRace_Inscriptions", r.entryRow, "Classement"), r.place);
      EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", r.entryRow, "Temps"), r.finishTime * 1000.0f);
      EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", r.entryRow, "AuKm"),
                      r.finishTime / world.Track().GetRaceLength() * 1000000.0f);
      EXPECT_EQ(Int("Chevaux", r.horseId, "PlaceDerniereCourse"), r.place);
      EXPECT_EQ(Int("Chevaux", r.horseId, "NbChevauxDerniereCourse"), 4);
      // The runners stay on the track.
      EXPECT_LE(r.lateral, -world.GetHalfWidth());
      EXPECT_GE(r.lateral, world.GetHalfWidth() - world.Track().GetTrackWidth());
    }
    EXPECT_EQ(places, (std::set<int32_t>{1, 2, 3, 4}));
    // The winner's time is the best.
    for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
      if (world.RunnerAt(i)->place == 1) {
        for (int32_t j = 0; j < world.GetRunnerCount(); ++j) {
          EXPECT_LE(world.RunnerAt(i)->finishTime, world.RunnerAt(j)->finishTime);
        }
      }
    }
  }
}

// The same seed and data give the same race to the last bit; another seed
// gives another race (the jockeys' reactions and decisions are drawn).
TEST_F(RaceScenarioTest, SameSeedSameRace) {
  for (int32_t type = kRaceGallop; type <= kRaceTrotHarness; ++type) {
    SCOPED_TRACE(type);
    ChooseRace(1, type);
    platform::CrtSrand(99);
    WorldServer& first = MakeWorld();
    RunToFinish(first);
    const auto a = Results(first);
    const float timeA = first.GetRaceTime();
    platform::CrtSrand(99);
    WorldServer& second = MakeWorld();
    RunToFinish(second);
    EXPECT_EQ(Results(second), a);
    EXPECT_EQ(second.GetRaceTime(), timeA);
    platform::CrtSrand(100);
    WorldServer& third = MakeWorld();
    RunToFinish(third);
    EXPECT_NE(Results(third), a);
  }
}

// The sample's own races: hurdles over 2000 (three runners), trot ridden
// and in harness on the sand course and a gallop on the cinder course, where
// the rail lies on the reference curve.
TEST_F(RaceScenarioTest, SampleRacesOfEveryCourse) {
  struct Case {
    int32_t race;
    int32_t type;
    int32_t direction;
  };
  const Case cases[] = {{2, kRaceHurdles, -1}, {3, kRaceTrotRidden, -1}, {4, kRaceTrotHarness, -1}, {6, kRaceGallop, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    MoveRace(c.race);
    WorldServer& world = MakeWorld();
    EXPECT_EQ(world.GetRaceType(), c.type);
    EXPECT_EQ(world.Track().GetDirection(), c.direction);
    RunToFinish(world);
    EXPECT_EQ(world.GetRaceState(), kStateFinished);
    EXPECT_LT(world.GetRaceTime(), 300.0f);
    for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
      const Runner& r = *world.RunnerAt(i);
      EXPECT_TRUE(r.finished || r.stats.disqualified) << i;
      EXPECT_EQ(r.nextObstacle, c.type == kRaceHurdles ? world.Track().GetObstacleCount() : 0);
    }
  }
}

// A full field of 20 (the sample's horses entered twice): every
// discipline runs to its finish with twenty different places, the trotters
// lined up in two rows.
TEST_F(RaceScenarioTest, FullField) {
  // Entries 5 to 7 (race 2's) join race 1, the others are new.
  for (int32_t key = 5; key <= kMaxRunners; ++key) {
    if (key > 7) Add("CurrentRace_Inscriptions", key);
    Set("CurrentRace_Inscriptions", key,
        {{"fkIDCourse", 1}, {"fkIDCheval", 1 + key % 10}, {"fkIDJockey", 1 + key % 5}, {"ClassementGrille", key},
         {"fkIDJoueur", 0}});
  }
  Set("CurrentRace_Desc", 1, {{"NbInsc", 25}});
  for (int32_t type = kRaceGallop; type <= kRaceTrotHarness; ++type) {
    SCOPED_TRACE(type);
    ChooseRace(1, type);
    WorldServer& world = MakeWorld();
    ASSERT_EQ(world.GetRunnerCount(), kMaxRunners);
    if (IsTrotRace(type)) {
      // Places 11 to 20 stand a row behind.
      EXPECT_LT(world.RunnerAt(10)->distance, world.RunnerAt(9)->distance);
      EXPECT_EQ(world.RunnerAt(10)->lateral, world.RunnerAt(0)->lateral);
    }
    RunToFinish(world);
    ASSERT_EQ(world.GetRaceState(), kStateFinished);
    std::set<int32_t> places;
    int32_t broken = 0;
    for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
      const Runner& r = *world.RunnerAt(i);
      if (r.stats.disqualified) {
        ++broken;
        continue;
      }
      EXPECT_EQ(r.finished, 1);
      places.insert(r.place);
      EXPECT_LE(r.lateral, -world.GetHalfWidth());
      EXPECT_GE(r.lateral, world.GetHalfWidth() - world.Track().GetTrackWidth());
    }
    EXPECT_EQ(static_cast<int32_t>(places.size()) + broken, kMaxRunners);
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), kMaxRunners - broken);
    EXPECT_LT(world.GetRaceTime(), 200.0f);
  }
}
