#pragma once
// The stand-in for a race that cannot be run as a race (its course cannot
// be sampled, so its runners would not move along it): its first step gives
// the current race the quick result (QuickRace.h) and finishes it, so that
// whoever runs the race (the watched race's frames, a race played at once,
// the odds' runs) goes on to its end as with a race that was run.
#include <cstdint>

#include "game/RaceSimulation.h"

class ZDServer;

class QuickResultRace : public RaceSimulation {
public:
  explicit QuickResultRace(ZDServer& server) : server_(server) {}

  // The first step with ticks places the runners, writes their horses' last
// race when results are recorded, and finishes the race.
  void Step(float seconds, int32_t ticks) override;
  int32_t GetRaceState() const override { return state_; }
  void SetTimeScale(float scale) override { timeScale_ = scale; }
  float GetTimeScale() const override { return timeScale_; }
  // With the flag off (the odds' runs) the horses' last race is left alone.
  void SetResultFlag(int32_t on) override { resultFlag_ = on; }

private:
  ZDServer& server_;
  int32_t state_ = kBeforeStart;
  float timeScale_ = 1.0f;
  int32_t resultFlag_ = 1;
};
