#pragma once
// The game server's view of the server-side race world of the current race.
// The race world's server world implements it; the game server only steps
// it, sets and reads its speed, reads its state and deletes it, so the game
// library needs nothing else of the race world.
#include <cstdint>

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
};

// The application's 3D view of the current race (the race world's client
// world). The server only keeps the pointer and hands it on.
class WorldClient;
