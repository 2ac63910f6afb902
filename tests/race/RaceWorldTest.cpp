// A race set up from the sample database: runners from the entries, the
// grid of each discipline, controlling players, the tactics seeded from the
// rankings, the start of each discipline, and the server's ticks with their
// waiting, time scale and replication period.
#include <cmath>

#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

class RaceWorldTest : public RaceWorldFixture {
protected:
  // Horse keys of the runners in list order.
  std::vector<int32_t> Horses(const RaceWorld& world) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < world.GetRunnerCount(); ++i) out.push_back(world.RunnerAt(i)->horseId);
    return out;
  }
};

// Sample race 1: four entries, runners in grid order (entries by
// "ClassementGrille"), the gallop's standing grid one lane per place from the
// rail, mirrored where the rail is on curve 0.
TEST_F(RaceWorldTest, GallopGrid) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  EXPECT_EQ(Horses(world), (std::vector<int32_t>{2, 5, 1, 9}));
  EXPECT_EQ(world.GetRaceId(), 1);
  EXPECT_FLOAT_EQ(world.GetClassFactor(), 1.0f);
  EXPECT_EQ(world.GetBaseEnergy(), 550000);
  // 1800 x 173.07692 + 1 = 311539.456 (distance category 2: no reduction).
  EXPECT_EQ(world.GetDistanceEnergy(), 311539);
  EXPECT_EQ(world.GetOpeningDistance(), 35.0f);
  for (int32_t i = 0; i < 4; ++i) {
    const Runner& r = *world.RunnerAt(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(r.index, i);
    EXPECT_EQ(r.stats.gridPlace, i + 1);
    EXPECT_EQ(r.distance, 1300.0f);
    // -(u) - 0.5 from curve 1, mirrored across the 24 of track.
    EXPECT_EQ(r.lateral, static_cast<float>(i + 1) + 0.5f - 24.0f);
    EXPECT_EQ(r.forwardSpeed, 0.0f);
    EXPECT_EQ(r.held, 0);
    EXPECT_EQ(r.displayDirection[0], 0.0f);
    EXPECT_EQ(r.displayDirection[1], -1.0f);
  }
  // Distance category 1 takes 87 % of the distance energy.
  Set("Planning_Annee", 1, {{"Distance_Crs", 1}});
  EXPECT_EQ(MakeWorld().GetDistanceEnergy(), 311539 * 87 / 100);

  // The rail on curve 1: no mirror.
  MoveRace(6);
  OpenWorld& right = MakeWorld();
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(right.RunnerAt(i)->lateral, -static_cast<float>(i + 1) - 0.5f);
    EXPECT_EQ(right.RunnerAt(i)->distance, 700.0f);
  }
}

// Trotters line up behind the car in rows of ten, 90 behind the start; in
// harness a handicap moves the runner back and the handicapped ones are
// numbered again from 1.
TEST_F(RaceWorldTest, TrotGrid) {
  ChooseRace(1, kRaceTrotRidden);
  {
    OpenWorld& world = MakeWorld();
    for (int32_t i = 0; i < 4; ++i) {
      const Runner& r = *world.RunnerAt(i);
      EXPECT_EQ(r.distance, 1300.0f - 90.0f);
      EXPECT_FLOAT_EQ(r.lateral, -(-(static_cast<float>(i) * 0.9f) - 1.0f - 0.35f) - 24.0f);
      EXPECT_EQ(r.forwardSpeed, 9.0f);
      EXPECT_EQ(r.held, 1);
    }
  }
  // Places 11 to 14: the second row, one runner length and a half (2L + 1)
  // further back, from the first lane again.
  for (int32_t entry = 1; entry <= 4; ++entry)
    Set("CurrentRace_Inscriptions", entry, {{"ClassementGrille", 10 + Int("CurrentRace_Inscriptions", entry, "ClassementGrille")}});
  {
    OpenWorld& world = MakeWorld();
    for (int32_t i = 0; i < 4; ++i) {
      const Runner& r = *world.RunnerAt(i);
      EXPECT_FLOAT_EQ(r.distance, 1300.0f - 90.0f - 3.4f);
      EXPECT_FLOAT_EQ(r.lateral, static_cast<float>(i) * 0.9f + 1.35f - 24.0f);
    }
  }
  for (int32_t entry = 1; entry <= 4; ++entry)
    Set("CurrentRace_Inscriptions", entry, {{"ClassementGrille", Int("CurrentRace_Inscriptions", entry, "ClassementGrille") - 10}});

  // In harness: entries 1 and 4 (places 3 and 4) carry 25 each.
  ChooseRace(1, kRaceTrotHarness);
  Set("CurrentRace_Inscriptions", 1, {{"Handicap", 25}});
  Set("CurrentRace_Inscriptions", 4, {{"Handicap", 25}});
  OpenWorld& world = MakeWorld();
  const float lane = 2.0f * 0.88f + 0.2f;
  const struct {
    float back;
    int32_t lane;
  } expected[] = {{0.0f, 0}, {0.0f, 1}, {25.0f, 0}, {25.0f, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Runner& r = *world.RunnerAt(i);
    EXPECT_EQ(r.distance, 1300.0f - 90.0f - expected[i].back);
    EXPECT_FLOAT_EQ(r.lateral, static_cast<float>(expected[i].lane) * lane + 1.0f + 0.88f - 24.0f);
    // In harness the handicap plays no part in the energy cost.
    EXPECT_EQ(r.stats.handicap, 0.0f);
  }
  EXPECT_EQ(world.GetOpeningDistance(), 70.0f);
  EXPECT_EQ(descriptor_.sulky, 1);
  // Ridden, the handicap costs energy instead.
  ChooseRace(1, kRaceTrotRidden);
  EXPECT_EQ(MakeWorld().RunnerAt(2)->stats.handicap, 25.0f);
}

// A gallop leaves the start state at the first step whose state time
// exceeds 10 s; a trot when runner 0 reaches the start mark, whichever
// runner leads.
TEST_F(RaceWorldTest, StartOfEachDiscipline) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& gallop = MakeWorld();
  float t = 0.0f;
  int32_t steps = 0;
  while (!(t > 10.0f)) {
    t += kRaceStep;
    ++steps;
  }
  for (int32_t i = 0; i < steps - 1; ++i) gallop.Update(kRaceStep);
  EXPECT_EQ(gallop.GetRaceState(), kStateStart);
  EXPECT_EQ(gallop.RunnerAt(0)->distance, 1300.0f);
  gallop.Update(kRaceStep);
  EXPECT_EQ(gallop.GetRaceState(), kStateRunning);
  EXPECT_EQ(gallop.GetStateTime(), 0.0f);
  EXPECT_EQ(gallop.GetRaceTime(), t);

  // In harness with runner 0 handicapped 25: the others reach the mark
  // first, the race still waits for runner 0.
  ChooseRace(1, kRaceTrotHarness);
  Set("CurrentRace_Inscriptions", 2, {{"Handicap", 25}});
  OpenWorld& trot = MakeWorld();
  Runner& first = *trot.RunnerAt(0);
  ASSERT_EQ(first.distance, 1300.0f - 115.0f);
  int32_t n = 0;
  while (trot.GetRaceState() == kStateStart && n < 10000) {
    const float before = first.distance;
    trot.Update(kRaceStep);
    ++n;
    if (trot.GetRaceState() == kStateStart) {
      EXPECT_LT(first.distance, 1300.0f);
    } else {
      EXPECT_GE(first.distance, 1300.0f);
      EXPECT_LT(before, 1300.0f);
    }
  }
  EXPECT_GT(trot.RunnerAt(1)->distance, 1300.0f);
  EXPECT_EQ(trot.GetStateTime(), 0.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(trot.RunnerAt(i)->held, 0);
  // 115 at 9 a second: about 12.8 s behind the car.
  EXPECT_NEAR(trot.GetRaceTime(), 115.0f / 9.0f, 0.03f);
}

// Controlling players: the entry's player, one runner each, none while the
// server does not let players control, none in simulation mode.
TEST_F(RaceWorldTest, ControllingPlayers) {
  ChooseRace(1, kRaceGallop);
  {
    OpenWorld& world = MakeWorld();
    EXPECT_EQ(world.FindRunnerByPlayer(1), 2);  // entry 1, grid place 3
    EXPECT_EQ(world.FindRunnerByPlayer(0), 0);
    EXPECT_EQ(world.FindRunnerByPlayer(7), -1);
    EXPECT_EQ(world.RunnerAt(2)->everControlled, 1);
    world.SetSimulationMode(1);
    EXPECT_EQ(world.FindRunnerByPlayer(1), -1);
    EXPECT_EQ(world.RunnerAt(2)->everControlled, 1);
  }
  // Two entries of player 1: the earlier runner keeps it, the later entry
  // loses its player in the database.
  Set("CurrentRace_Inscriptions", 2, {{"fkIDJoueur", 1}});
  {
    OpenWorld& world = MakeWorld();
    EXPECT_EQ(world.RunnerAt(0)->controller, 1);
    EXPECT_EQ(world.RunnerAt(2)->controller, 0);
    EXPECT_EQ(Int("CurrentRace_Inscriptions", 1, "fkIDJoueur"), 0);
    EXPECT_EQ(Int("CurrentRace_Inscriptions", 2, "fkIDJoueur"), 1);
  }
  server().SetPlayerMapping(0);
  OpenWorld& world = MakeWorld();
  EXPECT_EQ(world.FindRunnerByPlayer(1), -1);
  EXPECT_EQ(world.RunnerAt(0)->everControlled, 1);
  // The race's end gives the players control again.
  RunToFinish(world);
  EXPECT_EQ(server().GetPlayerMapping(), 1);
}

// The tactics of sample race 1, worked by hand from its four horses:
// energy 5, 9, 1, 2 (horse 1 is the player's, at 98 %), power 5, 9, 1, 2,
// acceleration 5, 1, 2, 9; place sums 0, 5, 5, 8, ranked largest first
// with the tie in list order (2, 1, 9, 5).
TEST_F(RaceWorldTest, TacticsSeededFromTheRankings) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  struct Expected {
    int32_t horse;
    uint8_t energy, power, acceleration, sum, sumPlace;
    float scores[7];
    int32_t order;
    float sprint;
    int32_t style;
  };
  const Expected expected[] = {
      {2, 3, 3, 2, 8, 0, {0, 0, 0, 0, 2.7f, 0, 1.8f}, eJP_Lead, 450.0f, 1},
      {5, 0, 0, 0, 0, 3, {(7.2f + 1.1f) * 1.5f, 3.6f, 0.8f, 0, 3.3f, 5.4f, 0.6f}, eJP_Lead, 400.0f, 2},
      {1, 2, 2, 1, 5, 1, {0, (0.6f + 3.3f) * 1.5f, 3.6f + 1.8f, 0, 3.6f, 0.2f, 1.1f + 1.8f}, eJP_Tete, 450.0f, 1},
      {9, 1, 1, 3, 5, 2, {2.7f + 0.2f, 5.4f, 2.2f, 0, 0.4f, 2.2f + 0.9f, 0}, eJP_Tete, 400.0f, 2},
  };
  for (int32_t i = 0; i < 4; ++i) {
    const Runner& r = *world.RunnerAt(i);
    const Expected& e = expected[i];
    SCOPED_TRACE(e.horse);
    ASSERT_EQ(r.horseId, e.horse);
    EXPECT_EQ(r.stats.energyPlace, e.energy);
    EXPECT_EQ(r.stats.powerPlace, e.power);
    EXPECT_EQ(r.stats.accelerationPlace, e.acceleration);
    EXPECT_EQ(r.stats.placeSum, e.sum);
    EXPECT_EQ(r.stats.sumPlace, e.sumPlace);
    for (int32_t k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(r.stats.tacticScores[k], e.scores[k]) << k;
    EXPECT_EQ(r.jockey->placementOrder, e.order);
    EXPECT_EQ(r.jockey->reserveFraction, 0.1f);
    EXPECT_EQ(r.jockey->sprintDistance, e.sprint);
    EXPECT_EQ(r.jockey->sprintStyle, e.style);
  }
}

// Base efforts before the race: by preferred place and discipline, raised
// by 0.08 a level below the field's best.
TEST_F(RaceWorldTest, BaseEfforts) {
  for (int32_t type : {kRaceGallop, kRaceTrotRidden}) {
    ChooseRace(1, type);
    OpenWorld& world = MakeWorld();
    const bool trot = type == kRaceTrotRidden;
    int32_t best = 1;
    for (int32_t i = 0; i < 4; ++i) best = std::max(best, world.RunnerAt(i)->stats.level);
    for (int32_t i = 0; i < 4; ++i) {
      Runner& r = *world.RunnerAt(i);
      static constexpr float kTrot[4] = {0.25f, 0.15f, 0.14f, 0.13f};
      static constexpr float kGallop[4] = {0.6f, 0.5f, 0.49f, 0.48f};
      const int32_t p = r.stats.preferredPlace;
      ASSERT_TRUE(p >= 0 && p <= 3);
      EXPECT_FLOAT_EQ(r.stats.effort,
                      (trot ? kTrot[p] : kGallop[p]) + static_cast<float>(best - r.stats.level) * 0.08f);
      r.stats.preferredPlace = 9;
      r.jockey->SetBaseEffort();
      EXPECT_FLOAT_EQ(r.stats.effort, (trot ? 0.2f : 0.55f) + static_cast<float>(best - r.stats.level) * 0.08f);
    }
  }
}

// Outside simulation mode the race waits for the remote players who ride in
// it: with player 1's runner and no one identified nothing steps, nothing is
// counted.
TEST_F(RaceWorldTest, TickWaitsForThePlayers) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  ASSERT_EQ(world.RunnerAt(2)->controller, 1);
  world.Tick(kRaceStep, 5);
  EXPECT_EQ(world.GetRaceTime(), 0.0f);
  EXPECT_EQ(world.GetStepCounter(), 0);
  EXPECT_FALSE(world.SentLastTick());
  world.SetSimulationMode(1);
  world.Tick(kRaceStep, 5);
  EXPECT_EQ(world.GetStepCounter(), 5);
  EXPECT_NEAR(world.GetRaceTime(), 0.1f, 1e-6);
  // No ticks, nothing.
  world.Tick(kRaceStep, 0);
  EXPECT_EQ(world.GetStepCounter(), 5);
}

// A remote player who never identifies holds the race only for the server's
// wait: then the race starts and that player's runner is ridden by its
// jockey, with a log line.
TEST_F(RaceWorldTest, PlayerWhoNeverIdentifiesIsWaitedForAWhile) {
  ChooseRace(1, kRaceGallop);
  server().SetPlayerWaitSeconds(1.0f);
  OpenWorld& world = MakeWorld();
  // Entry 1 (grid place 3) names player 1.
  ASSERT_EQ(world.RunnerAt(2)->controller, 1);
  world.Tick(kRaceStep, 49);
  EXPECT_EQ(world.GetStepCounter(), 0);
  EXPECT_FALSE(world.PlayerWaitOver());
  world.Tick(kRaceStep, 1);
  EXPECT_TRUE(world.PlayerWaitOver());
  EXPECT_EQ(world.GetStepCounter(), 1);
  EXPECT_EQ(world.RunnerAt(2)->controller, 0);
  EXPECT_NE(log_->text.find("0 of 1 remote players identified"), std::string::npos) << log_->text;
  EXPECT_NE(log_->text.find("player 1 never identified; the jockey rides horse 2"), std::string::npos);
  world.Tick(kRaceStep, 3);
  EXPECT_EQ(world.GetStepCounter(), 4);
}

// A player who let one race wait in vain (connected, his race view never
// opened) does not hold the next: his jockey rides at once. Once he leaves
// the game (or identifies in a race) he is waited for again.
TEST_F(RaceWorldTest, APlayerWhoLetARaceWaitInVainDoesNotHoldTheNext) {
  ChooseRace(1, kRaceGallop);
  server().SetPlayerWaitSeconds(1.0f);
  MakeWorld().Tick(kRaceStep, 50);
  ASSERT_TRUE(server().IsAbsentViewer(1));
  OpenWorld& next = MakeWorld();
  ASSERT_EQ(next.RunnerAt(2)->controller, 1);
  next.Tick(kRaceStep, 1);
  EXPECT_EQ(next.GetStepCounter(), 1);
  EXPECT_EQ(next.RunnerAt(2)->controller, 0);
  EXPECT_NE(log_->text.find("player 1 did not open his race view in an earlier race; the jockey rides horse 2"),
            std::string::npos)
      << log_->text;
  server().ForgetAbsentViewer(1);
  OpenWorld& after = MakeWorld();
  after.Tick(kRaceStep, 10);
  EXPECT_EQ(after.GetStepCounter(), 0);
  EXPECT_EQ(after.RunnerAt(2)->controller, 1);
}

// The flow rate is computed again when the number of players changes, and
// only then, however many send periods pass.
TEST_F(RaceWorldTest, FlowRateFollowsThePlayerCount) {
  ChooseRace(1, kRaceGallop);
  server().SetPlayerWaitSeconds(0.0f);
  OpenWorld& world = MakeWorld();
  world.SetFlowRate(56000, 1);
  log_->Clear();
  world.Tick(kRaceStep, 200);
  EXPECT_EQ(log_->text.find("UDP flow update"), std::string::npos) << log_->text;
  Add("Joueurs", 3);
  world.Tick(kRaceStep, 200);
  EXPECT_EQ(world.GetRateClients(), 2);
  const size_t first = log_->text.find("UDP flow update");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log_->text.find("UDP flow update", first + 1), std::string::npos) << log_->text;
}

// Time scale 2.5: two whole steps and a half step per tick.
TEST_F(RaceWorldTest, TimeScale) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  world.SetSimulationMode(1);
  world.SetTimeScale(2.5f);
  EXPECT_EQ(world.GetTimeScale(), 2.5f);
  world.Tick(kRaceStep, 1);
  EXPECT_EQ(world.GetRaceTime(), kRaceStep + kRaceStep + kRaceStep * 0.5f);
  EXPECT_EQ(world.GetStepCounter(), 1);
  world.SetTimeScale(2.0f);
  world.Tick(kRaceStep, 3);
  EXPECT_NEAR(world.GetRaceTime(), kRaceStep * 8.5f, 1e-6);
  world.SetTimeScale(2.5f);
  world.Tick(kRaceStep, 0);
  EXPECT_NEAR(world.GetRaceTime(), kRaceStep * 8.5f, 1e-6);
  world.SetTimeScale(-1.0f);
  EXPECT_EQ(world.GetTimeScale(), 0.0f);
}

// The send period from the connection rate: 191 bits a runner make 3680
// bytes a second's worth; the period in steps is 50 / (rate / 3680 /
// clients), at least 6, shared by the players (two in the sample).
TEST_F(RaceWorldTest, FlowRateAndPeriod) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  EXPECT_EQ(world.GetSendPeriod(), 14);
  EXPECT_EQ(world.GetFlowRate(), 56000);
  const struct {
    int32_t rate, clients;
    int32_t storedRate;
    float period;
    int32_t steps;
  } cases[] = {
      {56000, 1, 56000, 6.0f / (50.0f / (56000.0f / 3680.0f)), 3},
      {0, 1, 46000, 1.5f, 3},
      {-5, 1, 46000, 1.5f, 3},
      {2000, 1, 2000, 6.0f / (50.0f / (2000.0f / 3680.0f)), 92 / 2},
      {56000, 4, 56000, 6.0f / (50.0f / (56000.0f / 3680.0f / 4.0f)), 13 / 2},
      {56000, 0, 56000, 6.0f / (50.0f / (56000.0f / 3680.0f)), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    world.SetFlowRate(c.rate, c.clients);
    EXPECT_EQ(world.GetFlowRate(), c.storedRate);
    EXPECT_EQ(world.GetRateClients(), c.clients);
    EXPECT_NEAR(world.GetFlowPeriod(), c.period, 1e-4);
    EXPECT_EQ(world.GetSendPeriod(), c.steps);
  }
  world.SetFlowPeriod(0.0f);
  EXPECT_EQ(world.GetSendPeriod(), 3);
  // One player: the period is not shared.
  Empty("Joueurs");
  Add("Joueurs", 1);
  world.SetFlowPeriod(0.1f);
  EXPECT_EQ(world.GetSendPeriod(), 60);
  // Without players it is not divided at all.
  Empty("Joueurs");
  world.SetFlowPeriod(0.1f);
  EXPECT_EQ(world.GetSendPeriod(), 60);
}

// At the send period after the number of players changed, the rate
// follows it.
TEST_F(RaceWorldTest, TickUpdatesTheRateForThePlayers) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  world.SetSimulationMode(1);
  world.SetFlowRate(56000, 5);
  Add("Joueurs", 3);
  const int32_t period = world.GetSendPeriod();
  world.Tick(kRaceStep, period - 1);
  EXPECT_EQ(world.GetRateClients(), 5);
  world.Tick(kRaceStep, 1);
  EXPECT_EQ(world.GetRateClients(), 2);  // three players, the host and two more
}

// The race folder of the course's racecourse, or the server's override.
TEST_F(RaceWorldTest, WorldFolder) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  char folder[64];
  ASSERT_TRUE(world.GetWorldFolder(folder, sizeof folder, 0));
  EXPECT_STREQ(folder, "msh/hippo/worlds/hippo1");
  ASSERT_TRUE(world.GetWorldFolder(folder, sizeof folder, 1));
  EXPECT_STREQ(folder, "msh/hippo/worlds/lod_bas/hippo1");
  char small[10];
  EXPECT_FALSE(world.GetWorldFolder(small, sizeof small, 0));
  EXPECT_STREQ(small, "msh/hippo");
}

// More entries announced than the race has: only the race's own entries run.
TEST_F(RaceWorldTest, EntryCountBeyondTheEntries) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld(9);
  EXPECT_EQ(world.GetRunnerCount(), 4);
  RunToFinish(world);
  EXPECT_EQ(world.GetRaceState(), kStateFinished);
  // No entries at all: the race ends at its first running step.
  ChooseRace(3, kRaceTrotRidden);
  OpenWorld& empty = MakeWorld();
  EXPECT_EQ(empty.GetRunnerCount(), 0);
  EXPECT_EQ(empty.FindRunnerByPlayer(0), -1);
  RunToFinish(empty);
  EXPECT_EQ(empty.GetRaceState(), kStateFinished);
  EXPECT_LT(empty.GetRaceTime(), 0.1f);
}
