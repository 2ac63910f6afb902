#pragma once
// The timing state of a replicated actor on a viewing machine: how often
// snapshots arrive, where the server's flow time stood in the last one and
// where the viewer's own flow time stands. ReplicatedActor writes it when a
// snapshot is applied; FlowSmoother advances it once per frame.
#include <cstdint>

struct FlowState {
  int32_t newSnapshot = 0;          // a snapshot was applied since the flag was cleared
  float lastAppliedStamp = 0.0f;    // time stamp of the newest applied snapshot
  float lastReceiveClock = 0.0f;    // SecondsNow at that snapshot
  float measuredInterval = 0.0f;    // seconds between the last two snapshots
  float clampedInterval = 0.0f;     // the same, limited to [1/30 s, 1.2 s]
  float clientReference = 0.0f;
  float clientFlowTime = 0.0f;
  float serverReference = 0.0f;
  float serverFlowTime = 0.0f;
  float carried = 0.0f;             // value the derived smoother carries between frames
  int32_t catchUp = 0;              // a snapshot arrived since the last frame
  float timeScale = 1.0f;           // simulation steps per server tick
  float rateFactor = 0.0f;
  int32_t spare[2] = {0, 0};
};
