// The race manager on sample race 1 (a gallop of four on a course whose
// rail is on curve 0, 24 wide; runner length 1.2, half width 0.35): rank
// order, contacts, neighbours and side room, the finish with its results and
// records, checkpoints, exposure, groups and the jockeys' power factors.
#include <cmath>

#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

class RaceManagerTest : public RaceWorldFixture {
protected:
  void SetUp() override {
    RaceWorldFixture::SetUp();
    ChooseRace(1, kRaceGallop);
    OpenWorld& world = MakeWorld();
    world.SetState(kStateRunning, 42.0f);
    for (int32_t i = 0; i < 4; ++i) r[i] = world.RunnerAt(i);
  }
  // Puts runner i at distance d (and there in the last step) and lateral l.
  void Put(int32_t i, float d, float l) {
    r[i]->distance = r[i]->previousDistance = d;
    r[i]->lateral = l;
  }
  RaceManager& manager() { return world_->Manager(); }

  Runner* r[4] = {};
};

TEST_F(RaceManagerTest, RankOrder) {
  Put(0, 2000.0f, -10.0f);
  Put(1, 2500.0f, -10.0f);
  Put(2, 1500.0f, -10.0f);
  Put(3, 1000.0f, -10.0f);
  // Finished runners come first, in their places, whatever their distance.
  r[2]->finished = 1;
  r[2]->place = 2;
  r[3]->finished = 1;
  r[3]->place = 1;
  manager().SortByRank();
  const std::vector<Runner*> order = {r[3], r[2], r[1], r[0]};
  EXPECT_EQ(manager().List(), order);
  manager().SetRanks();
  EXPECT_EQ(r[3]->rank, 1);
  EXPECT_EQ(r[0]->rank, 4);
  // From the rail outwards: on this course the rail is at -24.
  Put(0, 0.0f, -3.0f);
  Put(1, 0.0f, -20.0f);
  Put(2, 0.0f, -7.0f);
  Put(3, 0.0f, -12.0f);
  manager().SortByLane();
  EXPECT_EQ(manager().List(), (std::vector<Runner*>{r[1], r[3], r[2], r[0]}));
}

// A runner running into another in its lane is put just behind it, at its
// speed; one already overlapping in the last step is left alone.
TEST_F(RaceManagerTest, LongitudinalContact) {
  Put(0, 2000.0f, -10.0f);
  Put(1, 1999.0f, -10.2f);
  Put(2, 1500.0f, -20.0f);
  Put(3, 1400.0f, -20.0f);
  r[1]->previousDistance = 1997.0f;
  r[0]->effectiveSpeed = 15.0f;
  r[0]->acceleration = 0.25f;
  r[1]->effectiveSpeed = 16.0f;
  r[1]->boost = 0.25f;
  r[1]->stats.targetSpeed = 17.0f;
  manager().Update(kRaceStep);
  EXPECT_FLOAT_EQ(r[1]->distance, 2000.0f - 2.4f - 0.001f);
  EXPECT_FLOAT_EQ(r[1]->previousDistance, 1997.0f - (1999.0f - (2000.0f - 2.4f - 0.001f)));
  EXPECT_FLOAT_EQ(r[1]->effectiveSpeed, 14.999f);
  EXPECT_FLOAT_EQ(r[1]->speed, 14.999f / 1.25f);
  EXPECT_EQ(r[1]->acceleration, 0.25f);
  EXPECT_FLOAT_EQ(r[1]->stats.speedAdjustment, 14.999f - 17.0f);
  EXPECT_EQ(r[0]->distance, 2000.0f);

  // Overlapping by more than 0.02 a step ago: not separated again.
  Put(0, 2000.0f, -10.0f);
  Put(1, 1999.0f, -10.2f);
  r[1]->previousDistance = 1999.0f;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[1]->distance, 1999.0f);
  // Side by side (spans apart), nothing happens either.
  Put(1, 1999.0f, -11.0f);
  r[1]->previousDistance = 1997.0f;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[1]->distance, 1999.0f);
}

// Two runners side by side whose spans overlap are set 2 half widths and a
// thousandth apart; the one moving into the other is the one moved back.
TEST_F(RaceManagerTest, LateralContact) {
  for (float push : {0.0f, 2.0f}) {
    SCOPED_TRACE(push);
    Put(0, 2000.5f, -10.0f);
    Put(1, 2000.0f, -10.3f);
    Put(2, 1500.0f, -20.0f);
    Put(3, 1400.0f, -20.0f);
    r[1]->lateralSpeed = r[0]->lateralSpeed = 0.5f;
    // Runner 1 (nearer the rail at -24) pushing outwards, or not at all.
    r[1]->lateralAcceleration = push;
    manager().Update(kRaceStep);
    if (push == 0.0f) {
      EXPECT_FLOAT_EQ(r[0]->lateral, -10.3f + 0.701f);
      EXPECT_EQ(r[1]->lateral, -10.3f);
    } else {
      EXPECT_FLOAT_EQ(r[1]->lateral, -10.0f - 0.701f);
      EXPECT_EQ(r[0]->lateral, -10.0f);
    }
    for (Runner* x : {r[0], r[1]}) {
      EXPECT_EQ(x->lateralSpeed, 0.0f);
      EXPECT_EQ(x->lateralAcceleration, 0.0f);
    }
  }
}

TEST_F(RaceManagerTest, Neighbours) {
  Put(0, 2010.0f, -10.0f);
  Put(1, 2005.0f, -12.0f);
  Put(2, 2000.0f, -10.2f);
  Put(3, 1990.0f, -10.0f);
  manager().SortByRank();
  Runner* out = nullptr;
  const float none = RaceManager::kNoNeighbour;
  const struct {
    float direction;
    int32_t runner;
    float offset;
    float gap;
    int32_t neighbour;  // -1: none
  } cases[] = {
      {1.0f, 2, 0.0f, 7.6f, 0},     {1.0f, 2, 0.7f, 7.6f, 0},    {1.0f, 2, -0.7f, none, -1},
      {1.0f, 2, -1.8f, 2.6f, 1},    {-1.0f, 2, 0.0f, 7.6f, 3},   {1.0f, 0, 0.0f, none, -1},
      {-1.0f, 3, 0.0f, none, -1},   {1.7f, 2, 0.0f, 7.6f, 0},    {-1.2f, 2, 0.0f, 7.6f, 3},
      {0.5f, 2, 0.0f, 0.0f, -1},    {2.0f, 2, 0.0f, 0.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const float gap = manager().FindNeighbour(c.direction, r[c.runner], c.offset, &out);
    EXPECT_NEAR(gap, c.gap, 1e-3);
    EXPECT_EQ(out, c.neighbour >= 0 ? r[c.neighbour] : nullptr);
  }
  // Overlapping along the course gives 0; the last overlapping one scanned
  // stays.
  Put(1, 2001.0f, -10.1f);
  manager().SortByRank();
  EXPECT_EQ(manager().FindNeighbour(1.0f, r[2], 0.0f, &out), 0.0f);
  EXPECT_EQ(out, r[1]);
  Put(0, 2001.5f, -10.0f);
  manager().SortByRank();
  EXPECT_EQ(manager().FindNeighbour(1.0f, r[2], 0.0f, &out), 0.0f);
  EXPECT_EQ(out, r[1]);
}

// Side room: towards the rail (here the inner edge, curve 0 at -24) and
// away from it, bounded by an overlapping runner or by the track's edge.
TEST_F(RaceManagerTest, SideClearance) {
  Put(0, 2010.0f, -10.0f);
  Put(1, 2001.0f, -11.5f);
  Put(2, 2000.0f, -10.2f);
  Put(3, 1990.0f, -8.0f);
  manager().SortByRank();
  Runner* out = nullptr;
  // Rail side: runner 1 is 0.6 away (its edge -11.15, runner 2's -10.55).
  EXPECT_NEAR(manager().GetSideClearance(1, r[2], &out), 0.6f, 1e-5);
  EXPECT_EQ(out, r[1]);
  // Outer side: nobody overlaps; the room to the reference curve at 0.
  EXPECT_NEAR(manager().GetSideClearance(-1, r[2], &out), 9.85f, 1e-5);
  EXPECT_EQ(out, nullptr);
  // Without runner 1 the rail side is open to the rail.
  Put(1, 2100.0f, -11.5f);
  manager().SortByRank();
  EXPECT_NEAR(manager().GetSideClearance(1, r[2], &out), 24.0f - 10.2f - 0.35f, 1e-5);
  EXPECT_EQ(out, nullptr);
}

// The finish: results written to the entry, records kept only when better
// and while recording, the race over once the last runner still in it is in.
TEST_F(RaceManagerTest, FinishResultsAndRecords) {
  const float F = 3100.0f - 1.2f;
  Put(0, F - 0.01f, -10.0f);
  Put(1, 2000.0f, -12.0f);
  Put(2, 1900.0f, -14.0f);
  Put(3, 1800.0f, -16.0f);
  manager().Update(kRaceStep);
  EXPECT_EQ(r[0]->finished, 0);
  EXPECT_EQ(r[0]->rank, 0);

  r[0]->distance = F;
  manager().Update(kRaceStep);
  const float k = 42.0f / 1800.0f * 1000000.0f;
  EXPECT_EQ(r[0]->finished, 1);
  EXPECT_EQ(r[0]->place, 1);
  EXPECT_EQ(r[0]->finishTime, 42.0f);
  EXPECT_EQ(manager().GetFinishedCount(), 1);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[0]->entryRow, "Classement"), 1);
  EXPECT_EQ(Float("CurrentRace_Inscriptions", r[0]->entryRow, "Temps"), 42000.0f);
  EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", r[0]->entryRow, "AuKm"), k);
  // Horse 2 had no record: it gets this one; the racecourse keeps its own
  // (71.5 is better than k).
  EXPECT_EQ(Int("Chevaux", 2, "RecordKm"), static_cast<int32_t>(k));
  EXPECT_EQ(Float("Hippodromes", 1, "Record"), 71.5f);
  EXPECT_EQ(world_->GetFinishedFlag(), 0);

  // Horse 1 (runner 2) has 72500, slower than 23333: replaced. Horse 5
  // (runner 1) finishing while recording is off: no record.
  world_->SetState(kStateRunning, 43.0f);
  manager().SetResultRecording(0);
  r[1]->distance = F + 1.0f;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[1]->place, 2);
  EXPECT_EQ(Int("Chevaux", 5, "RecordKm"), 0);
  EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", r[1]->entryRow, "AuKm"), 43.0f / 1800.0f * 1000000.0f);
  manager().SetResultRecording(1);
  r[2]->distance = F + 0.5f;
  manager().Update(kRaceStep);
  EXPECT_EQ(Int("Chevaux", 1, "RecordKm"), static_cast<int32_t>(43.0f / 1800.0f * 1000000.0f));
  // A slower time keeps the record.
  Set("Chevaux", 9, {{"RecordKm", 1000}});
  const int32_t notices = Rows("Informations");
  r[3]->distance = F + 0.2f;
  manager().Update(kRaceStep);
  EXPECT_EQ(Int("Chevaux", 9, "RecordKm"), 1000);
  EXPECT_EQ(r[3]->place, 4);
  // The last one in ends the race; every horse gets its place and field.
  EXPECT_EQ(world_->GetFinishedFlag(), 1);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Int("Chevaux", r[i]->horseId, "PlaceDerniereCourse"), r[i]->place);
    EXPECT_EQ(Int("Chevaux", r[i]->horseId, "NbChevauxDerniereCourse"), 4);
  }
  // The player's runner (horse 1) gets one notice, once.
  ASSERT_EQ(Rows("Informations"), notices + 1);
  Table& info = table("Informations");
  const int32_t row = info.GetNumRows() - 1;
  const int32_t key = info.RowToKey(row);
  EXPECT_EQ(Int("Informations", key, "eType"), 2);
  EXPECT_EQ(Int("Informations", key, "fkIDformated_Text"), 323);
  EXPECT_EQ(Int("Informations", key, "fkIDCheval"), 1);
  EXPECT_EQ(Int("Informations", key, "bToutNeuf"), 1);
  EXPECT_EQ(Int("Informations", key, "fkIDHippodrome"), 1);
  EXPECT_EQ(Int("Informations", key, "DataInt1"), 3);
  manager().Update(kRaceStep);
  EXPECT_EQ(Rows("Informations"), notices + 1);
  // Finished runners rank before the others by place.
  EXPECT_EQ(manager().List()[0], r[0]);
  EXPECT_EQ(manager().List()[3], r[3]);
}

// A disqualified runner does not finish and does not count for the end.
TEST_F(RaceManagerTest, DisqualifiedRunnersDoNotFinish) {
  const float F = 3100.0f - 1.2f;
  for (int32_t i = 0; i < 4; ++i) Put(i, 1000.0f + static_cast<float>(i), -3.0f - 2.0f * static_cast<float>(i));
  r[1]->stats.disqualified = 1;
  r[1]->distance = F + 5.0f;
  r[0]->distance = F + 1.0f;
  r[2]->distance = F + 2.0f;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[1]->finished, 0);
  EXPECT_EQ(r[2]->place, 1);
  EXPECT_EQ(r[0]->place, 2);
  EXPECT_EQ(world_->GetFinishedFlag(), 0);
  r[3]->distance = F;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[3]->place, 3);
  EXPECT_EQ(world_->GetFinishedFlag(), 1);
}

// A race whose last runner still racing is disqualified after every other
// runner finished ends in that step.
TEST_F(RaceManagerTest, LastRunnerDisqualifiedEndsTheRace) {
  const float F = 3100.0f - 1.2f;
  for (int32_t i = 0; i < 4; ++i) Put(i, 1000.0f + static_cast<float>(i), -3.0f - 2.0f * static_cast<float>(i));
  for (int32_t i = 0; i < 3; ++i) r[i]->distance = F + static_cast<float>(i);
  manager().Update(kRaceStep);
  EXPECT_EQ(manager().GetFinishedCount(), 3);
  EXPECT_EQ(world_->GetFinishedFlag(), 0);
  r[3]->stats.disqualified = 1;
  manager().Update(kRaceStep);
  EXPECT_EQ(r[3]->finished, 0);
  EXPECT_EQ(world_->GetFinishedFlag(), 1);
}

// Checkpoints at 10, 50 and 80 % record the group the runner was in, at
// least 1 (the leader's 0 counts as 1).
TEST_F(RaceManagerTest, Checkpoints) {
  const float half = 1300.0f + 900.0f;
  Put(0, half + 0.1f, -10.0f);
  r[0]->previousDistance = half - 0.1f;
  r[0]->group = kGroupLeader;
  Put(1, 1300.0f + 180.0f + 0.2f, -12.0f);
  r[1]->previousDistance = 1300.0f + 180.0f - 0.2f;
  r[1]->group = kGroupRear;
  Put(2, 1300.0f + 1440.0f + 0.1f, -14.0f);
  r[2]->previousDistance = 1300.0f + 1440.0f - 0.1f;
  r[2]->group = kGroupMain;
  Put(3, 100.0f, -16.0f);
  manager().Update(kRaceStep);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[0]->entryRow, "Place2"), 1);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[0]->entryRow, "Place1"), 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[1]->entryRow, "Place1"), 3);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[2]->entryRow, "Place3"), 2);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", r[3]->entryRow, "Place1"), 0);
}

// Groups and references from the ranks (third = 1 of four), exposure from
// the runner ahead in the lane, shelter (no world positions on the server),
// the jockeys' power factors from the start rankings.
TEST_F(RaceManagerTest, GroupsExposureAndFactors) {
  Put(0, 2000.0f, -10.0f);
  Put(1, 1996.0f, -10.2f);  // its front 1.6 behind runner 0's rear
  Put(2, 1800.0f, -15.0f);
  Put(3, 1700.0f, -15.0f);
  manager().Update(kRaceStep);
  EXPECT_EQ(manager().GetThird(), 1);
  EXPECT_EQ(manager().GetTwoThirds(), 2);
  EXPECT_EQ(manager().GetLeader(), r[0]);
  EXPECT_EQ(manager().GetHeadReference(), r[1]);
  EXPECT_EQ(manager().GetMainGroupReference(), r[2]);
  const int32_t groups[4] = {kGroupLeader, kGroupMain, kGroupRear, kGroupRear};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i]->rank, i);
    EXPECT_EQ(r[i]->group, groups[i]) << i;
    EXPECT_EQ(r[i]->shelter, 1.0f);
  }
  EXPECT_EQ(r[0]->exposure, 1.0f);
  EXPECT_NEAR(r[1]->exposure, 0.2f / 2.1f + 0.5f * 1.6f / 1.2f, 1e-4);
  // Far behind the runner ahead: fully exposed.
  EXPECT_EQ(r[3]->exposure, 1.0f);
  for (int32_t i = 0; i < 4; ++i) {
    const HorseStats& s = r[i]->stats;
    const float e = s.energyPlace, p = s.powerPlace, q = s.sumPlace;
    EXPECT_FLOAT_EQ(r[i]->jockey->upperPowerFactor, 1.0f + 0.1f * (1.0f - (2.0f * e + q + p) / 4.0f * 0.25f));
    EXPECT_FLOAT_EQ(r[i]->jockey->lowerPowerFactor, 1.0f - 0.02f * (1.0f - (p + 2.0f * q + e) / 4.0f * 0.25f));
  }
  // Close behind in the same lane: exposure falls with the gap.
  Put(1, 2000.0f - 2.4f - 0.3f, -10.2f);
  r[1]->previousDistance = 0.0f;
  manager().Update(kRaceStep);
  EXPECT_NEAR(r[1]->exposure, 0.2f / 2.1f + 0.5f * 0.3f / 1.2f, 1e-4);
}
