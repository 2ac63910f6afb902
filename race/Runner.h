#pragma once
// One horse with its rider or driver in the race simulation: its horse's
// characteristics, its place on the course (distance along the course and
// lateral position), its speeds, its energy and effort, the whip, the jump
// order, the player's influence and its result.
//
// Every step of the race the runner asks its jockey for its decisions and
// integrates one step of a power model: a drive limited by the horse's power
// and paid from its energy, against air drag, wind and a base drag. The race
// manager sets its group, rank, shelter and exposure and resolves contacts.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "game/RaceRunner.h"
#include "race/HorseGaits.h"
#include "race/HorseStats.h"

class JockeyAI;
class RaceWorld;

// One animation channel of a runner's 3D horse (body, rider or sulky).
struct RunnerAnimationChannel {
  float time = 0.0f;       // seconds into the current animation
  int32_t frame = 0;
  float fraction = 0.0f;   // between frame and frame + 1
  int32_t current = 0;     // gait table entry
  int32_t pending = 0;
  int32_t meshAnimation = 0;  // the entry's animation in the part's mesh
  int32_t spare = 0;
};

// Runner phases.
constexpr int32_t kPhaseStart = 0;
constexpr int32_t kPhaseRacing = 1;
constexpr int32_t kPhaseJumping = 2;
constexpr int32_t kPhaseFinished = 3;
constexpr int32_t kPhaseWinner = 4;

// Groups, from the rank.
constexpr int32_t kGroupLeader = 0;
constexpr int32_t kGroupHead = 1;
constexpr int32_t kGroupMain = 2;
constexpr int32_t kGroupRear = 3;

class Runner : public RaceRunner {
public:
  // A finished runner's time before it finishes.
  static constexpr float kNoTime = 1200.0f;

  explicit Runner(RaceWorld* world);
  ~Runner() override;
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Reads the entry (a "CurrentRace_Inscriptions" key) and its horse and
  // jockey; index is the runner's place in the race's list.
  void InitFromEntry(int32_t entryRow, int32_t runnerIndex);
  // Puts the runner on the course.
  void Place(float atDistance, float atLateral, float atForwardSpeed, float atLateralSpeed);
  // One step of dt seconds by the race state.
  void Step(float dt);
  void StepStart(float dt);
  void StepFull(float dt);

  // --- orders ---
  void SetController(int32_t player) override;
  int32_t GetController() const override { return controller; }
  int32_t GetEntryKey() const override { return entryRow; }
  // One whip stroke; nothing while jumping.
  void Whip() override;
  // The jump order of strength s, kept within [0.6, 1]; nothing while one
  // is pending.
  void JumpOrder(float s) override;
  // The rider's influence from the order triangle.
  void SetInfluence(float x, float y) override;
  float GetTargetSpeed() const override { return stats.targetSpeed; }
  void SetTargetSpeed(float speed) override { stats.targetSpeed = speed; }
  void SetSpeedCorrection(float correction) override { stats.speedAdjustment = correction; }
  void SetLateralInput(int32_t input) override {
    lateralIntention = input;
    lateralFromPlayer = input != 0;
  }
  void SetStartOrder(float order) override { startOrder = order; }
  void MarkStarted();
  void ReleaseFromCar() { held = 0; }

  // --- power model ---
  float BaseDragPower(float v) const;
  float AirDragPower(float v) const;
  float WindPower(float v) const;
  // The power needed to hold speed v and gain acceleration a; 0 when that
  // is not positive.
  float TotalPower(float v, float a) const;
  float GetWindExposure() const;
  float MaxPower() const;
  void SetEffortForPower(float p);
  // The divisor of the energy cost.
  float GetFatigueFactor() const;
  // The power that spends the energy above reserve x the initial energy over
  // the distance left.
  float SustainablePower(float reserve) const;

  // --- course ---
  float GetDistanceRun() const;
  float GetRemainingDistance() const;
  float GetDistanceToRail() const;
  float GetTrotThreshold() const;
  float GetTrotValue() const;
  void CheckPaceBreak();
  void GetMinimapPosition(Vector3* out) const;
  void AdvanceBy(float t);

  // --- display: animation and placement of the runner's 3D horse ---
  // Chooses the next animation of a channel (body, rider, sulky) from its
  // gait table and starts it.
  void PickAnimation(int32_t channel, GaitEntry* table);
  void StartAnimation(int32_t channel, GaitEntry* table, int32_t animationIndex);
  // Advances the three channels by dt seconds.
  void Animate(float dt);
  // The phase a snapshot brings: ignored while jumping; racing restarts the
  // animations.
  void SetPhase(int32_t newPhase);
  // A display runner starts its jump animation just before the next hurdle.
  void CheckJump();
  // Composes the display transforms and fills the model's matrices, meshes
  // and dust.
  void PlaceModel(float dt);
  // A client runner with a model once set up from its entry: the dust takes
  // the course surface's colour and the three animation channels start.
  void StartModel();
  // The dust colour of a course surface (1 turf, 2 sand, 3 cinder; 0 others).
  static uint32_t DustColour(int32_t surface);

  RaceWorld* GetWorld() const { return world; }
  JockeyAI* GetJockey() const { return jockey; }

  int32_t started = 0;
  float startOrder = 0.0f;
  int32_t held = 0;
  RaceWorld* world;
  JockeyAI* jockey = nullptr;
  void* model = nullptr;
  float displayDirection[2] = {1.0f, 0.0f};
  float distance = 2.0f;
  float lateral = 0.0f;
  float previousDistance = 0.0f;
  float stepDistance = 0.0f;
  int32_t nextObstacle = 0;
  float jumpTime = 0.0f;
  float jumpStrength = 0.0f;
  float speed = 0.0f;
  float topSpeedFactor = 1.0f;
  float effectiveSpeed = 0.0f;
  float boost = 0.0f;
  // +1 towards the rail, -1 outwards, 0 none.
  int32_t lateralIntention = 0;
  // The lateral intention is a player's input, which acts for one step
  // whoever rides (see Runner::StepFull).
  bool lateralFromPlayer = false;
  float forwardSpeed = 0.0f;
  float lateralSpeed = 0.0f;
  float acceleration = 0.0f;
  float lateralAcceleration = 0.0f;
  Matrix4 worldTransform;
  Matrix4 displayTransforms[3];
  int32_t group = kGroupHead;
  Vector3 heading;
  Vector3 displayVector;
  Matrix4 localOffset;
  // 1 = no shelter.
  float shelter = 1.0f;
  float exposure = 0.0f;
  float receivedExposure = 0.0f;
  int32_t phase = kPhaseStart;
  int32_t horseId = 0;
  int32_t entryRow = 0;
  int32_t controller = 0;
  int32_t everControlled = 0;
  int32_t jockeyId = 0;
  int32_t rank = 0;
  int32_t finished = 0;
  int32_t place = 0;
  float finishTime = kNoTime;
  int32_t index = 0;
  HorseStats stats;
  RunnerAnimationChannel channels[kHorsePartCount];
  // The horse set's three gait tables (body, rider, sulky); null: no animation.
  GaitTable* gaitTables = nullptr;

private:
  // The drive the effort gives at a speed (the divisor's speed: the
  // runner's own, or the pace it is held to).
  float DriveAt(float divisorSpeed) const;
  void StepWhip(float dt);
  void StepLateral(float dt);
  void Move(float dt);
};
