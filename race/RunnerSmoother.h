#pragma once
// Moves a race view's display runners towards the runners received in the
// snapshots, once per frame, so that the 3D horses move smoothly between
// snapshots that come only every few steps. Right after the first snapshot
// the display runners are put on the received state (Snap); afterwards they
// close the gap over one snapshot interval (Blend) and never move backwards.
#include <cstdint>

#include "net/FlowSmoother.h"

class ReplicatedActor;
class Runner;

class RunnerSmoother : public FlowSmoother {
public:
  RunnerSmoother() = default;

  // The runner pairs of the same index: received (written by the
  // snapshots) and display (shown).
  void SetRunners(Runner* const* received, Runner* const* display, int32_t count);

  // One frame: the base's begin-frame step, Snap or Blend for every pair by
  // the flow's first-snapshot flag, the end-frame step.
  void Update(ReplicatedActor& flow, float dt, int32_t steps);

  void SnapItem(int index) override;
  void SmoothItem(int index) override;

  void Snap(Runner& received, Runner& display);
  void Blend(Runner& received, Runner& display);

  // The display runner takes the received runner's state that is not
  // smoothed, and its phase.
  static void CopyState(const Runner& received, Runner& display);
  // The display runner's own speed from its forward speed on the course's
  // reference curve (the inverse of the server's curvature correction).
  static void CurvatureSpeed(Runner& display);

private:
  Runner* const* received_ = nullptr;
  Runner* const* display_ = nullptr;
  int32_t count_ = 0;
};
