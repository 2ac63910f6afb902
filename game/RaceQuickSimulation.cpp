/*
 * Runs the current race once, silently, so the entries get places.
 */
#include "game/RaceQuickSimulation.h"

#include "game/ZDServer.h"

void RaceQuickSimulation::Run(ZDServer& server) {
  server.CreateRaceHere();
  server.SimulateGame(0, 0.2f, 0);
  server.DestroyRace();
}
