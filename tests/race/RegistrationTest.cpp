// The game server makes its races through the race world's registration:
// race control creates the server world of the current race, the players'
// orders reach its runners, and the whole-race simulation runs it to the
// finish and writes the results.
#include "game/RaceSimulation.h"
#include "race/RaceWorldRegistration.h"
#include "tests/race/RaceWorldFixture.h"

class RegistrationTest : public RaceWorldFixture {};

TEST_F(RegistrationTest, ServerMakesAndRunsTheRaceWorld) {
  ChooseRace(1, kRaceGallop);
  server().SetActorPorts(0, 0);
  server().SetHostsRiders(true);
  // Without the registration the server makes no race simulation.
  server().CreateRaceServer(1);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  server().DestroyRace();

  RegisterRaceWorld(server());
  server().CreateRaceServer(1);
  auto* world = dynamic_cast<WorldServer*>(server().GetRaceSimulation());
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetRunnerCount(), 4);
  EXPECT_EQ(world->GetTrackDirection(), -1);
  EXPECT_EQ(world->GetActorServer() != nullptr, true);
  // The grid is laid out: the server set the race up.
  EXPECT_EQ(world->RunnerAt(0)->distance, 1300.0f);
  EXPECT_EQ(server().GetRaceDescriptor().raceType, kRaceGallop);
  // An order through the server's view of the runners.
  RaceRunner* runner = server().GetRaceSimulation()->GetRunner(2);
  ASSERT_EQ(runner, world->RunnerAt(2));
  runner->SetTargetSpeed(18.0f);
  EXPECT_EQ(world->RunnerAt(2)->stats.targetSpeed, 18.0f);
  EXPECT_EQ(server().GetRaceSimulation()->GetRunner(4), nullptr);

  EXPECT_EQ(server().SimulateGame(0, kRaceStep, 1), 1);
  EXPECT_EQ(world->GetRaceState(), kStateFinished);
  EXPECT_EQ(world->GetSimulationMode(), 0);
  for (int32_t entry = 1; entry <= 4; ++entry) {
    const int32_t place = Int("CurrentRace_Inscriptions", entry, "Classement");
    EXPECT_GE(place, 1);
    EXPECT_LE(place, 4);
  }
  server().DestroyRace();
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);

  // Registering again keeps the server's other hooks.
  RaceWorldHooks hooks = server().GetRaceWorldHooks();
  hooks.viewFlow = [](WorldClient*) -> ReplicatedActor* { return nullptr; };
  server().SetRaceWorldHooks(hooks);
  RegisterRaceWorld(server());
  EXPECT_NE(server().GetRaceWorldHooks().viewFlow, nullptr);
  EXPECT_NE(server().GetRaceWorldHooks().createServerWorld, nullptr);
}
