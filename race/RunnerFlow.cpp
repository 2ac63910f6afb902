/*
 * Replicates the race runners' state as fixed-point fields. A constant table gives each of the
 * fifteen fields its sign, integer and fraction bits, and DefineLayout hands those to the flow
 * descriptor and marks every field dirty. Pack and Unpack walk the same field-then-runner order,
 * so each value read lands on the runner and field it was written from. SetRunners must bind the
 * runner list first; only the pointer is kept. RegisterRunnerFlow installs MakeServerRunnerFlow as
 * WorldServer's default flow factory.
 */
#include "race/RunnerFlow.h"

#include <algorithm>

#include "race/Runner.h"
#include "race/WorldServer.h"

namespace {

// One field's fixed-point shape. Over the table below the widths add up to 3 + 23 + 14 + 13 + 13 +
// 8 + 8 + 24 + 8 + 32 + 6 + 15 + 15 + 8 + 1 = 191 bits per runner, the value of kRunnerBits.
struct Layout {
  int8_t sign;
  int8_t intBits;
  int8_t fracBits;
};

// Per field: sign, integer and fraction bits (no shift).
constexpr Layout kLayouts[RunnerFlow::kFieldCount] = {
    {0, 3, 0},   // phase
    {1, 15, 7},  // distance
    {1, 6, 7},   // lateral
    {1, 6, 6},   // forward speed
    {1, 6, 6},   // lateral speed
    {1, 3, 4},   // acceleration x 0.005
    {1, 3, 4},   // lateral acceleration x 0.005
    {1, 15, 8},  // whip reserve
    {0, 1, 7},   // wind exposure
    {1, 21, 10}, // energy
    {0, 6, 0},   // strokes given
    {1, 6, 8},   // target speed
    {1, 6, 8},   // speed adjustment
    {0, 2, 6},   // pace-break tendency
    {0, 1, 0},   // disqualified
};

}  // namespace

RunnerFlow::RunnerFlow(NetManager* poolManager, bool withBuffer)
    : ReplicatedActor(poolManager, kFieldCount, withBuffer ? kMaxRunners : 0) {
  // The layout is set here, so a flow can pack or unpack as soon as it is built.
  DefineLayout();
}

RunnerFlow::~RunnerFlow() = default;

void RunnerFlow::SetRunners(Runner* const* list, int32_t count) {
  runners_ = list;
  // A null list binds nothing. A count of 25 is held to 20 and -3 to 0, so the loops never go past
  // the 20 runners a sender's buffer is sized for.
  runnerCount_ = list != nullptr ? std::clamp(count, 0, static_cast<int32_t>(kMaxRunners)) : 0;
}

void RunnerFlow::DefineLayout() {
  FlowDescriptor* d = GetDescriptor();
  for (int32_t f = 0; f < kFieldCount; ++f) {
    d->SetFieldLayout(f, kLayouts[f].sign, kLayouts[f].intBits, kLayouts[f].fracBits, 0);
    // Every snapshot carries every field.
    d->SetDirty(f, true);
  }
}

uint32_t RunnerFlow::GetSnapshotBitCount() const {
  // With every field dirty, and if the descriptor counts a field as its sign, integer and fraction
  // bits, 10 bound runners take 10 × 191 = 1910 bits.
  return static_cast<uint32_t>(GetDescriptor()->GetDirtyBitCount()) * static_cast<uint32_t>(runnerCount_);
}

void RunnerFlow::Pack() {
  FlowDescriptor* d = GetDescriptor();
  for (int32_t f = 0; f < kFieldCount; ++f) {
    if (!d->IsDirty(f)) continue;
    // Within a field, the last runner first.
    for (int32_t i = runnerCount_ - 1; i >= 0; --i) {
      // Unpack reads in this same order: field by field, last runner first. Changing the order on
      // one side alone hands values to the wrong runner or field.
      const Runner& r = *runners_[i];
      switch (f) {
        case kFieldPhase: d->PackInt(r.phase, f); break;
        case kFieldDistance: d->PackFloat(r.distance, f); break;
        case kFieldLateral: d->PackFloat(r.lateral, f); break;
        case kFieldForwardSpeed: d->PackFloat(r.forwardSpeed, f); break;
        case kFieldLateralSpeed: d->PackFloat(r.lateralSpeed, f); break;
        // Accelerations travel scaled by 0.005 in 3 integer and 4 fraction bits. An acceleration
        // of 100 packs as 0.5, and Unpack multiplies by 200 to get 100 back.
        case kFieldAcceleration: d->PackFloat(r.acceleration * kAccelerationScale, f); break;
        case kFieldLateralAcceleration: d->PackFloat(r.lateralAcceleration * kAccelerationScale, f); break;
        case kFieldWhipReserve: d->PackFloat(r.stats.whipReserve, f); break;
        case kFieldExposure: d->PackFloat(r.GetWindExposure(), f); break;
        case kFieldEnergy: d->PackFloat(r.stats.energy, f); break;
        case kFieldStrokesGiven: d->PackInt(r.stats.strokesGiven, f); break;
        case kFieldTargetSpeed: d->PackFloat(r.stats.targetSpeed, f); break;
        case kFieldSpeedAdjustment: d->PackFloat(r.stats.speedAdjustment, f); break;
        case kFieldPaceBreak: d->PackFloat(r.stats.paceBreakTendency, f); break;
        case kFieldDisqualified: d->PackInt(r.stats.disqualified, f); break;
        default: break;
      }
    }
  }
}

void RunnerFlow::Unpack() {
  FlowDescriptor* d = GetDescriptor();
  constexpr float kFromScale = 1.0f / kAccelerationScale;
  for (int32_t f = 0; f < kFieldCount; ++f) {
    if (!d->IsDirty(f)) continue;
    for (int32_t i = runnerCount_ - 1; i >= 0; --i) {
      Runner& r = *runners_[i];
      switch (f) {
        case kFieldPhase: r.phase = d->UnpackInt(f); break;
        case kFieldDistance: r.distance = d->UnpackFloat(f); break;
        case kFieldLateral: r.lateral = d->UnpackFloat(f); break;
        case kFieldForwardSpeed: r.forwardSpeed = d->UnpackFloat(f); break;
        case kFieldLateralSpeed: r.lateralSpeed = d->UnpackFloat(f); break;
        case kFieldAcceleration: r.acceleration = d->UnpackFloat(f) * kFromScale; break;
        case kFieldLateralAcceleration: r.lateralAcceleration = d->UnpackFloat(f) * kFromScale; break;
        case kFieldWhipReserve: r.stats.whipReserve = d->UnpackFloat(f); break;
        // The sent exposure is kept in receivedExposure, which the smoother's CopyState passes on
        // to the display runner.
        case kFieldExposure: r.receivedExposure = d->UnpackFloat(f); break;
        case kFieldEnergy: r.stats.energy = d->UnpackFloat(f); break;
        case kFieldStrokesGiven: r.stats.strokesGiven = d->UnpackInt(f); break;
        case kFieldTargetSpeed: r.stats.targetSpeed = d->UnpackFloat(f); break;
        case kFieldSpeedAdjustment: r.stats.speedAdjustment = d->UnpackFloat(f); break;
        case kFieldPaceBreak: r.stats.paceBreakTendency = d->UnpackFloat(f); break;
        case kFieldDisqualified: r.stats.disqualified = d->UnpackInt(f); break;
        default: break;
      }
    }
  }
}

ReplicatedActor* MakeServerRunnerFlow(WorldServer& world) {
  // The server sends, so its flow has a buffer. The list pointer is the world's, but the runner
  // count is copied at this call, so later changes to it are not seen.
  RunnerFlow* flow = new RunnerFlow(nullptr, true);
  flow->SetRunners(world.Runners(), world.GetRunnerCount());
  return flow;
}

void RegisterRunnerFlow() { WorldServer::SetDefaultFlowFactory(&MakeServerRunnerFlow); }
