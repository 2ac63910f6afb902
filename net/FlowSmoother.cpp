/*
 * Works out one frame's flow advance from the state, moves both flow times by dt times that
 * advance, and copies the carried value out for the derived smoother; EndFrame clears catch-up and
 * stores back what the smoother wrote.
 */
#include "net/FlowSmoother.h"

void FlowSmoother::BeginFrame(FlowState& state, float dt, int steps) {
  float rate = state.rateFactor * state.timeScale * static_cast<float>(steps);
  if (state.catchUp) {
    // For example, rateFactor 2, timeScale 1 and 40 steps give a rate of 80, which is capped at
    // 60.
    advance_ = rate < kMaxCatchUpAdvance ? rate : kMaxCatchUpAdvance;
    lag_ = (state.serverFlowTime - state.serverReference) - (state.clientFlowTime - state.clientReference);
    idleFrameTime_ = 0.0f;
  } else {
    advance_ = rate;
    lag_ = 0.0f;
    idleFrameTime_ = dt;
  }
  if (advance_ > 0.0f) {
    flowStep_ = dt * advance_;
    state.serverFlowTime += flowStep_;
    state.clientFlowTime += flowStep_;
    frameTimeUsed_ = dt;
  } else {
    // A stopped flow: nothing of this frame is used.
    flowStep_ = 0.0f;
    frameTimeUsed_ = 0.0f;
  }
  carriedRead_ = state.carried;
  interval_ = state.clampedInterval < kMaxInterval ? state.clampedInterval : kMaxInterval;
}

void FlowSmoother::EndFrame(FlowState& state) {
  state.catchUp = 0;
  state.carried = carriedWrite_;
}
