/*
 * Installs the server's hook for making a race's server world, a function that builds a
 * WorldServer from the descriptor with extra 0 and ignores the seeder, then registers runner
 * replication.
 */
#include "race/RaceWorldRegistration.h"

#include "game/RaceWorldHooks.h"
#include "game/ZDServer.h"
#include "race/RunnerFlow.h"
#include "race/WorldServer.h"

namespace {

RaceSimulation* CreateServerWorld(RaceDescriptor& descriptor, RandomSeeder*, GuiManager* gui, ZDServer& server) {
  return new WorldServer(&descriptor, 0, gui, &server);
}

}  // namespace

void RegisterRaceWorld(ZDServer& server) {
  RaceWorldHooks hooks = server.GetRaceWorldHooks();
  hooks.createServerWorld = &CreateServerWorld;
  server.SetRaceWorldHooks(hooks);
  // Server worlds replicate their runners to the race views.
  RegisterRunnerFlow();
}
