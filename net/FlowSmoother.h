#pragma once
// Advances a viewer's flow time between snapshots, once per frame. The
// viewer's race world calls BeginFrame, runs the derived smoother's
// per-item update on each of its items (SnapItem right after the first
// snapshot, SmoothItem afterwards), then EndFrame.
//
// While a snapshot has arrived since the last frame (the state's catch-up
// flag) the flow advances at the stated rate, but never faster than 60 steps
// a second, and the lag behind the server is reported; otherwise it advances
// at the stated rate.
#include "net/FlowState.h"

class FlowSmoother {
public:
  static constexpr float kMaxCatchUpAdvance = 60.0f;
  static constexpr float kMaxInterval = 3.0f;

  FlowSmoother() = default;
  virtual ~FlowSmoother() = default;

  // Puts item index straight on the received state (after the first snapshot).
  virtual void SnapItem(int index) = 0;
  // Moves item index toward the received state (every later frame).
  virtual void SmoothItem(int index) = 0;

  void BeginFrame(FlowState& state, float dt, int steps);
  void EndFrame(FlowState& state);

  float GetAdvance() const { return advance_; }
  float GetLag() const { return lag_; }
  float GetIdleFrameTime() const { return idleFrameTime_; }
  float GetFlowStep() const { return flowStep_; }
  float GetFrameTimeUsed() const { return frameTimeUsed_; }
  float GetCarriedRead() const { return carriedRead_; }
  void SetCarriedWrite(float value) { carriedWrite_ = value; }
  float GetInterval() const { return interval_; }

protected:
  float advance_ = 0.0f;        // steps per second of flow time this frame
  float lag_ = 0.0f;            // server flow minus client flow, each from its reference
  float idleFrameTime_ = 0.0f;  // frame time when not catching up
  float flowStep_ = 0.0f;       // flow time added this frame
  float frameTimeUsed_ = 0.0f;
  float carriedRead_ = 0.0f;
  float carriedWrite_ = 0.0f;
  float interval_ = 0.0f;       // snapshot interval for the derived smoother
};
