#pragma once
// What the game server needs of the race world and cannot include: the
// race world depends on the game library, not the other way round. The race
// world (or the application) hands the server these functions; without them
// the server creates no race simulation and its race view receives no
// snapshots.
#include <cstdint>

class GuiManager;
class RaceSimulation;
class RandomSeeder;
class ReplicatedActor;
class WorldClient;
class ZDServer;
struct RaceDescriptor;

struct RaceWorldHooks {
  // Makes the server-side race world of the current race from the race
  // descriptor, the random generator, the GUI manager in use and the
  // server; null when it cannot. The server owns and deletes the result.
  RaceSimulation* (*createServerWorld)(RaceDescriptor& descriptor, RandomSeeder* random, GuiManager* gui,
                                       ZDServer& server) = nullptr;
  // The replicated runner state of a race view, which takes the snapshots
  // received from the race server; null when the view has none.
  ReplicatedActor* (*viewFlow)(WorldClient* view) = nullptr;
};
