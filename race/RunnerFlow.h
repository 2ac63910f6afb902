#pragma once
// The replicated state of a race's runners: fifteen values per runner
// (phase, course position, speeds, accelerations, whip, exposure, energy,
// strokes, target speed, speed adjustment, pace-break tendency and
// disqualification) packed field by field for every runner. The server
// world packs its runners after its steps; a race view unpacks each
// snapshot into its received runners.
#include <cstdint>

#include "net/ReplicatedActor.h"

class Runner;
class WorldServer;

class RunnerFlow : public ReplicatedActor {
public:
  static constexpr int32_t kFieldCount = 15;
  static constexpr int32_t kMaxRunners = 20;
  // Bits one runner takes in a snapshot.
  static constexpr int32_t kRunnerBits = 191;
  // The acceleration fields carry the acceleration scaled by this.
  static constexpr float kAccelerationScale = 0.005f;

  enum Field : int32_t {
    kFieldPhase = 0,
    kFieldDistance,
    kFieldLateral,
    kFieldForwardSpeed,
    kFieldLateralSpeed,
    kFieldAcceleration,
    kFieldLateralAcceleration,
    kFieldWhipReserve,
    kFieldExposure,
    kFieldEnergy,
    kFieldStrokesGiven,
    kFieldTargetSpeed,
    kFieldSpeedAdjustment,
    kFieldPaceBreak,
    kFieldDisqualified,
  };

  // withBuffer: a sender's flow, with a bit buffer for 20 runners; a
  // viewer's has none and reads the snapshots it receives. The layouts are
  // set at once. poolManager may be null (system heap).
  RunnerFlow(NetManager* poolManager, bool withBuffer);
  ~RunnerFlow() override;

  // Binds the runners packed or unpacked (count held to 0..20).
  void SetRunners(Runner* const* list, int32_t count);
  Runner* const* GetRunners() const { return runners_; }
  int32_t GetRunnerCount() const { return runnerCount_; }

  void DefineLayout() override;
  void Unpack() override;
  void Pack() override;
  // The dirty fields' widths once per bound runner.
  uint32_t GetSnapshotBitCount() const override;

private:
  int32_t runnerCount_ = 0;
  Runner* const* runners_ = nullptr;
};

// The flow every server world gets: its own runners, with a buffer.
ReplicatedActor* MakeServerRunnerFlow(WorldServer& world);
// Makes every server world made from now on replicate its runners.
void RegisterRunnerFlow();
