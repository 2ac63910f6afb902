// A player's runner alone on the straight after the start, riding to a
// target speed, step by step against the independent model of
// physics_reference.py (32-bit float arithmetic from the description of the
// power model).
#include <cmath>

#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// One row of a reference table: the runner's state after `step` calls of StepFull from rest.
struct Expected {
  int32_t step;
  float speed, distance, energy, effort, drive;
};

// physics_reference.py: gallop, top speed 19, target 17.
constexpr Expected kGallop[] = {
    {1, 0.378037035f, 1300.00757f, 700000.0f, 0.016764801f, 8600.34277f},
    {2, 0.731490731f, 1300.02222f, 699927.0f, 0.119911812f, 8041.14502f},
    {10, 3.13081264f, 1300.36426f, 697592.625f, 0.738313496f, 6022.48877f},
    {50, 8.96776009f, 1305.70056f, 678286.625f, 1.0f, 2097.22192f},
    {100, 12.2560225f, 1316.49902f, 657692.438f, 1.0f, 1309.80652f},
    {250, 16.1026154f, 1360.53979f, 613593.438f, 0.729685545f, 585.440735f},
    {500, 16.988018f, 1444.44165f, 567599.062f, 0.545243263f, 391.609497f},
};
// Trot ridden: top speed 16.1, target 13.5, energy cost x 1.25.
constexpr Expected kTrot[] = {
    {1, 0.200004309f, 1300.00403f, 700000.0f, 0.00886958744f, 4550.09814f},
    {2, 0.389714539f, 1300.01184f, 699974.062f, 0.033862222f, 4315.92871f},
    {10, 1.74774146f, 1300.19995f, 699061.75f, 0.231492817f, 3546.72314f},
    {50, 6.01517105f, 1303.55273f, 687836.125f, 0.492843449f, 1738.01562f},
    {100, 8.74890709f, 1311.10303f, 673529.688f, 0.458918154f, 988.373779f},
    {250, 12.0276852f, 1343.3114f, 644370.5f, 0.312027723f, 419.035004f},
    {500, 13.4267511f, 1407.84949f, 613679.688f, 0.236435026f, 264.578522f},
};

// Relative tolerance of 2e-4 plus 1e-5 absolute, so a distance near 1300 may be off by about 0.26,
// while a speed of 0.378 may be off by under 1e-4.
void ExpectClose(float actual, float expected, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 2e-4f + 1e-5f) << what;
}

}  // namespace

class PhysicsReferenceTest : public RaceWorldFixture {};

TEST_F(PhysicsReferenceTest, PlayerRidesToItsTargetOnTheStraight) {
  struct Case {
    int32_t type;
    float target;
    const Expected* expected;
    size_t count;
  };
  // Each case pairs a race type with its target speed and its reference table; the table's size
  // comes from std::size, so rows can be added freely.
  const Case cases[] = {{kRaceGallop, 17.0f, kGallop, std::size(kGallop)},
                        {kRaceTrotRidden, 13.5f, kTrot, std::size(kTrot)}};
  // Sets both fields of row 1 of CurrentRace_Desc to zero once, before either world is made, so
  // both cases share that description.
  Set("CurrentRace_Desc", 1, {{"Vent_X", 0}, {"Vent_Z", 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case chooses its race type and builds a fresh world, so no state carries over from the
    // previous case.
    ChooseRace(1, c.type);
    OpenWorld& world = MakeWorld(1);
    world.SetState(kStateRunning, 5.0f);
    Runner& r = *world.RunnerAt(0);
    // Horse 2: mass 455, power 52, acceleration 50.
    ASSERT_EQ(r.horseId, 2);
    r.SetController(1);
    r.started = 1;
    r.held = 0;
    // All three speeds start at zero so the runner starts from rest, as the tables' first rows
    // assume.
    r.speed = r.effectiveSpeed = r.forwardSpeed = 0.0f;
    r.distance = 1300.0f;
    r.lateral = -12.0f;
    r.stats.energy = 700000.0f;
    r.stats.SetEffort(0.0f);
    r.stats.preferenceBonus = 0.05f;
    r.stats.heavinessSensitivity = 55.0f;
    r.stats.preferredPlace = 2;
    r.group = kGroupLeader;
    r.rank = 0;
    r.exposure = 1.0f;
    r.stats.shelterWeight = 0.0f;
    r.SetTargetSpeed(c.target);
    r.SetSpeedCorrection(0.0f);
    // Checked before stepping so that a wrong setup fails here rather than as drift in every row.
    EXPECT_NEAR(r.GetFatigueFactor(), 0.832916617f, 1e-6);

    // The counter carries across rows and only moves forward, so table rows must be in increasing
    // step order.
    int32_t step = 0;
    for (size_t k = 0; k < c.count; ++k) {
      const Expected& e = c.expected[k];
      while (step < e.step) {
        r.StepFull(kRaceStep);
        ++step;
      }
      SCOPED_TRACE(step);
      ExpectClose(r.speed, e.speed, "speed");
      ExpectClose(r.distance, e.distance, "distance");
      ExpectClose(r.stats.energy, e.energy, "energy");
      ExpectClose(r.stats.effort, e.effort, "effort");
      ExpectClose(r.stats.drive, e.drive, "drive");
      EXPECT_EQ(r.effectiveSpeed, r.speed);
      // Alone on the straight, the runner must never move sideways from where it was put.
      EXPECT_EQ(r.lateral, -12.0f);
    }
    EXPECT_EQ(r.stats.disqualified, 0);
  }
}
