#pragma once
// The game server's view of the server-side race world of the current race.
// The race world's server world implements it; the game server creates it
// through the race world's hooks (RaceWorldHooks.h), steps it, sets and reads
// its speed, reads its state, reaches its runners and deletes it, so the game
// library needs nothing else of the race world.
//
// The operations past the first four have neutral defaults (no runners,
// nothing to replicate) for simulations that leave them out.
#include <cstdint>

class ActorServer;
class RaceRunner;
class WorldClient;

class RaceSimulation {
public:
  // Race states.
  static constexpr int32_t kBeforeStart = 0;
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kFinished = 2;

  virtual ~RaceSimulation() = default;
  // One step of the race: the time step in seconds and the number of ticks
  // it stands for.
  virtual void Step(float seconds, int32_t ticks) = 0;
  virtual int32_t GetRaceState() const = 0;
  // Simulation steps per tick.
  virtual void SetTimeScale(float scale) = 0;
  virtual float GetTimeScale() const = 0;

  // Replication period from the connection rate and the number of clients.
  virtual void SetFlowRate(int32_t /*rate*/, int32_t /*clients*/) {}
  // The race actor through which the runners' state is broadcast.
  virtual void SetActorServer(ActorServer* /*actor*/) {}
  // The host's own race view, fed directly instead of over the network.
  virtual void SetLocalClient(WorldClient* /*view*/) {}
  // 1: no clients and no replication, and every runner loses its controlling
  // player; 0: normal running.
  virtual void SetSimulationMode(int32_t /*on*/) {}
  // While not 0 the race records each horse's last place and field size and
  // posts the result informations (1 at construction).
  virtual void SetResultFlag(int32_t /*on*/) {}
  // Seconds since the race began.
  virtual float GetRaceTime() const { return 0.0f; }
  // Places the runners on the starting grid from the race's entries.
  virtual void SetupStart() {}
  // Index of the runner that player controls, -1 when none.
  virtual int32_t FindRunnerByPlayer(int32_t /*player*/) const { return -1; }
  virtual int32_t GetRunnerCount() const { return 0; }
  // Runner index (0 to the count - 1); null outside.
  virtual RaceRunner* GetRunner(int32_t /*index*/) { return nullptr; }
  // Direction sign of the track (+1 or -1).
  virtual int32_t GetTrackDirection() const { return 1; }
  // Whether the race can be run as a race: false for one whose course
  // cannot be sampled, whose runners would not move along it.
  virtual bool CanBeRun() const { return true; }
};

// The application's 3D view of the current race (the race world's client
// world). The server only keeps the pointer and hands it on.
class WorldClient;
