#pragma once
// One runner of the race simulation as the game server reaches it: the
// player who controls it and the orders the server natives give it. The
// race world's runner implements it; runner index i of a race is the entry
// at sorted index i of the race's entries in start-grid order
// (ZDServer::SortEntriesByGrid), and each runner knows its entry's key.
#include <cstdint>

class RaceRunner {
public:
  virtual ~RaceRunner() = default;

  // The controlling player's key; 0 for the computer.
  virtual void SetController(int32_t player) = 0;
  virtual int32_t GetController() const = 0;
  // Key of the runner's "CurrentRace_Inscriptions" row.
  virtual int32_t GetEntryKey() const = 0;
  // One whip stroke (nothing once the runner has finished).
  virtual void Whip() = 0;
  // One jump order; the runner keeps the strength within [0.6, 1].
  virtual void JumpOrder(float strength) = 0;
  // The player's two-dimensional order input.
  virtual void SetInfluence(float x, float y) = 0;
  // The speed the rider aims at, and the correction added to it.
  virtual float GetTargetSpeed() const = 0;
  virtual void SetTargetSpeed(float speed) = 0;
  virtual void SetSpeedCorrection(float correction) = 0;
  // +1 towards the rail, -1 outwards, 0 none.
  virtual void SetLateralInput(int32_t input) = 0;
  virtual void SetStartOrder(float order) = 0;
};
