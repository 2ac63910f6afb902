/*
 * Moves each display runner toward its received twin once per frame, using the lag, interval and
 * frame time that the FlowSmoother base works out in BeginFrame. The first snapshot goes to Snap,
 * which sets the display runner onto the received state; later ones go to Blend, which closes part
 * of each gap. Both copy the unsmoothed values, derive the display speed from the course curvature
 * and check for a hurdle. Both also advance the received runners by the lag.
 */
#include "race/RunnerSmoother.h"

#include <cmath>

#include "net/ReplicatedActor.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

void RunnerSmoother::SetRunners(Runner* const* received, Runner* const* display, int32_t count) {
  received_ = received;
  display_ = display;
  // Null arrays or a count below 1 bind nothing. The count has no upper bound, so both arrays must
  // hold count runners.
  count_ = received != nullptr && display != nullptr && count > 0 ? count : 0;
}

void RunnerSmoother::Update(ReplicatedActor& flow, float dt, int32_t steps) {
  BeginFrame(*flow.GetFlowState(), dt, steps);
  const bool first = flow.IsFirstSnapshot();
  for (int32_t i = 0; i < count_; ++i) {
    if (first)
      SnapItem(i);
    else
      SmoothItem(i);
  }
  EndFrame(*flow.GetFlowState());
}

void RunnerSmoother::SnapItem(int index) {
  if (index >= 0 && index < count_) Snap(*received_[index], *display_[index]);
}

void RunnerSmoother::SmoothItem(int index) {
  if (index >= 0 && index < count_) Blend(*received_[index], *display_[index]);
}

void RunnerSmoother::CopyState(const Runner& r, Runner& d) {
  d.stats.whipReserve = r.stats.whipReserve;
  d.stats.energy = r.stats.energy;
  d.stats.strokesGiven = r.stats.strokesGiven;
  d.stats.speedAdjustment = r.stats.speedAdjustment;
  d.stats.targetSpeed = r.stats.targetSpeed;
  d.receivedExposure = r.receivedExposure;
  d.stats.disqualified = r.stats.disqualified;
  d.stats.paceBreakTendency = r.stats.paceBreakTendency;
  // SetPhase is called only on a change. It re-picks every animation when the phase becomes
  // racing, so calling it each frame would keep restarting them.
  if (r.phase != d.phase) d.SetPhase(r.phase);
}

void RunnerSmoother::CurvatureSpeed(Runner& d) {
  const TrackSpline& track = d.world->Track();
  float x = d.distance;
  const float length = track.GetCurve() != nullptr ? track.GetCurveLength() : 0.0f;
  // The curvature is read within one lap: with a curve length of 1000, a distance of 2350 reads at
  // 350.
  if (length > 0.0f && x >= length) {
    x -= std::floor(x / length) * length;
    while (x >= length) x -= length;
  }
  const float c = track.GetCurve() != nullptr ? track.Curvature(x) : 0.0f;
  float effective = d.forwardSpeed;
  if (c != 0.0f) {
    const float r = 1.0f / c;
    // Undoes the bend correction. With a radius of 50, a lateral of -5 and a forward speed of 10,
    // effective is 45 × 10 / 50 = 9; a whip boost of 0.1 then gives a speed of 9 / 1.1 ≈ 8.2.
    if (r != 0.0f) effective = (r + d.lateral) * d.forwardSpeed / r;
  }
  // On a straight the course speed is the horse's own.
  d.speed = effective / (1.0f + d.boost);
}

void RunnerSmoother::Snap(Runner& r, Runner& d) {
  const float t = GetLag();
  if (t > 0.0f) r.AdvanceBy(t);
  SetCarriedWrite(GetCarriedRead() + GetFlowStep());
  CopyState(r, d);
  d.acceleration = r.acceleration;
  d.lateralAcceleration = r.lateralAcceleration;

  d.previousDistance = d.distance;
  d.forwardSpeed = r.forwardSpeed + r.acceleration * t;
  d.lateralSpeed = r.lateralSpeed + r.lateralAcceleration * t;
  d.distance = r.distance + r.forwardSpeed * t;
  d.stepDistance = d.distance - d.previousDistance;
  d.lateral = r.lateral + r.lateralSpeed * t;
  CurvatureSpeed(d);
  d.CheckJump();
}

void RunnerSmoother::Blend(Runner& r, Runner& d) {
  if (GetAdvance() == 0.0f) {
    // No flow yet (or a stopped race): the display runners stand still.
    d.forwardSpeed = 0.0f;
    d.lateralSpeed = 0.0f;
    d.acceleration = 0.0f;
    d.lateralAcceleration = 0.0f;
    d.speed = 0.0f;
    return;
  }
  CopyState(r, d);
  if (GetLag() > 0.0f) r.AdvanceBy(GetLag());
  if (GetIdleFrameTime() > 0.0f) r.AdvanceBy(GetIdleFrameTime());
  SetCarriedWrite(GetCarriedRead() + GetFlowStep());

  const float h = GetFrameTimeUsed();
  const float interval = GetInterval();
  // Closes part of a gap over the snapshot interval; without a measured
  // interval the gap closes within this frame.
  auto closing = [&](float gap) { return interval > 0.0f ? gap / interval * h : gap; };
  const float f0 = d.forwardSpeed;
  const float l0 = d.lateralSpeed;
  d.previousDistance = d.distance;
  // The distance only grows. With a gap of 2, an interval of 0.2 and 0.05 of frame time used, the
  // display runner gains 0.5 this frame. A received runner behind it leaves it in place.
  if (r.distance > d.distance) d.distance += closing(r.distance - d.distance);
  d.stepDistance = d.distance - d.previousDistance;
  d.lateral += closing(r.lateral - d.lateral);
  d.forwardSpeed = r.forwardSpeed;
  d.lateralSpeed += closing(r.lateralSpeed - d.lateralSpeed);
  // The accelerations come from this frame's speed change: 10 to 10.2 over 0.05 gives 4. With no
  // frame time used they keep their last values.
  if (h > 0.0f) {
    d.acceleration = (d.forwardSpeed - f0) / h;
    d.lateralAcceleration = (d.lateralSpeed - l0) / h;
  }
  CurvatureSpeed(d);
  d.CheckJump();
}
