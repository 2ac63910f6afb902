#pragma once
// The simulation of one race of the current meeting: the course, one runner
// per entry (each with its jockey) and the race manager, advanced in fixed
// steps through the states Start, Running and Finished. The server world
// (WorldServer) runs it where the race is decided; a race view derives from
// it as well and only shows the runners it receives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MemoryBlock.h"
#include "game/RaceSimulation.h"
#include "race/RaceTypes.h"

class DatabaseManager;
class GuiManager;
class RaceManager;
class Runner;
class ScriptArgList;
class TrackSpline;
class ZDServer;
struct RaceDescriptor;

class RaceWorld : public RaceSimulation {
public:
  static constexpr int32_t kBlockSize = 0x100000;
  static constexpr float kRailClearance = 1.0f;
  // A gallop race stands this long in the start state.
  static constexpr float kStandingStart = 10.0f;
  // Trotters start this far behind the start mark, behind the car, at this
  // speed.
  static constexpr float kCarGap = 90.0f;
  static constexpr float kCarSpeed = 9.0f;

  // Builds the race of the server's current race for the descriptor's
  // entries. extra is kept and plays no part; poolName names the race's
  // memory block.
  RaceWorld(RaceDescriptor* descriptor, int32_t extra, GuiManager* gui, ZDServer* server, const char* poolName);
  ~RaceWorld() override;
  RaceWorld(const RaceWorld&) = delete;
  RaceWorld& operator=(const RaceWorld&) = delete;

  // Puts runner index on the course.
  virtual void PlaceRunner(int32_t index, float distance, float lateral, float forwardSpeed, float lateralSpeed);
  // Update count times.
  void Step(float dt, int32_t count) override;
  // One step of the current state.
  virtual void Update(float dt);
  // Lays out the grid and seeds the jockeys' tactics.
  void SetupStart() override;
  // Index of the runner that player controls; -1 when none.
  int32_t FindRunnerByPlayer(int32_t player) const override;
  // Each runner's place by remaining energy, 0 = most.
  void RankByEnergy();
  // "msh/hippo/worlds/" (or "msh/hippo/worlds/lod_bas/" at world detail 1)
  // and the world name: the server's override, else the racecourse's. The
  // text is cut to size; false when it did not fit.
  bool GetWorldFolder(char* out, size_t size, int32_t worldDetail) const;

  // --- what the game server reads ---
  int32_t GetRaceState() const override { return state_; }
  float GetRaceTime() const override { return raceTime_; }
  int32_t GetRunnerCount() const override { return runnerCount_; }
  RaceRunner* GetRunner(int32_t index) override;
  int32_t GetTrackDirection() const override;
  // A race whose course can be sampled and has a length.
  bool CanBeRun() const override;
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }

  // --- what the runners, jockeys and the race manager read ---
  Runner* RunnerAt(int32_t index) const;
  Runner* const* Runners() const { return runners_.data(); }
  TrackSpline& Track() const { return *track_; }
  RaceManager& Manager() const { return *manager_; }
  ZDServer* Server() const { return server_; }
  MemoryBlock& Block() { return block_; }
  int32_t GetRaceType() const { return raceType_; }
  int32_t GetRaceId() const { return raceId_; }
  float GetStateTime() const { return stateTime_; }
  float GetPace() const { return pace_; }
  float GetRunnerLength() const { return runnerLength_; }
  float GetHalfWidth() const { return halfWidth_; }
  float GetOpeningDistance() const { return openingDistance_; }
  float GetClassFactor() const { return classFactor_; }
  int32_t GetBaseEnergy() const { return baseEnergy_; }
  int32_t GetDistanceEnergy() const { return distanceEnergy_; }
  int32_t GetFinishedFlag() const { return finishedFlag_; }
  void SetFinishedFlag() { finishedFlag_ = 1; }
  bool IsTrot() const { return IsTrotRace(raceType_); }
  // The server's flag that lets players control their runners (1 without a
  // server).
  int32_t PlayerControlFlag() const;

protected:
  void UpdateStart(float dt);
  void UpdateRunning(float dt);
  void UpdateFinished(float dt);
  void LayOutGrid();
  void SeedTactics();

  // Declared first: everything of the race is made after it.
  MemoryBlock block_;
  DatabaseManager* databases_;
  GuiManager* gui_;
  ScriptArgList* messageArguments_;
  ZDServer* server_;
  TrackSpline* track_ = nullptr;
  RaceManager* manager_ = nullptr;
  float raceTime_ = 0.0f;
  float stateTime_ = 0.0f;
  int32_t state_ = kStateStart;
  float runnerLength_ = 0.0f;
  float halfWidth_ = 0.0f;
  float railClearance_ = kRailClearance;
  float pace_ = 0.0f;
  float openingDistance_ = 0.0f;
  int32_t raceType_ = 0;
  RaceDescriptor* descriptor_;
  int32_t finishedFlag_ = 0;
  int32_t raceId_ = 0;
  float classFactor_ = 0.0f;
  int32_t distanceEnergy_ = 0;
  int32_t baseEnergy_ = 0;
  int32_t runnerCount_ = 0;
  std::vector<Runner*> runners_;
  int32_t extra_;
};
