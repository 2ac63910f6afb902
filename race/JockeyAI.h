#pragma once
// The rider or driver of a runner. Every runner's jockey reacts to the start;
// a computer runner's jockey also gives the jump orders and, past the
// opening distance, decides every 2 to 3 seconds on one of five actions and
// carries the current one out every step through the runner's effort or
// target speed, whip, lateral intention and influence weights.
#include <cstdint>

class Runner;

// Actions.
constexpr int32_t JA_VaTrain = 0;   // keep going at the affordable power
constexpr int32_t JA_Recolle = 1;   // close up on the leader
constexpr int32_t JA_Sprinte = 2;   // final sprint
constexpr int32_t JA_Rabattre = 3;  // move in to the rail
constexpr int32_t JA_Rien = 4;      // follow the pace

// Placement orders, on the scale of the runners' groups.
constexpr int32_t eJP_Lead = 0;
constexpr int32_t eJP_Tete = 1;
constexpr int32_t eJP_Peloton = 2;
constexpr int32_t eJP_Arriere = 3;

class JockeyAI {
public:
  static constexpr int32_t kScoreCount = 4;
  // The assessment's values, in order.
  enum Assessment {
    kExposure,
    kWind,
    kFatigue,
    kRemaining,
    kLength,
    kGapExcess,
    kBlocked,
    kRailOption,
    kAtRail,
    kBend,
    kPowerMargin,
    kSprintZone,
    kLeadOrder,
    kInGroup,
    kAssessmentCount
  };

  // Draws the start reaction and the decision interval from the shared
  // generator.
  explicit JockeyAI(Runner* runner);

  // The runner's effort before the race.
  void SetBaseEffort();
  // Called at the beginning of every full step of the runner.
  void Update(float dt);

  void Perceive();
  void Decide();
  void Assess();
  void ScoreAll();
  int32_t Pick();
  void Execute(float dt);
  void DoVaTrain();
  void DoRecolle();
  void DoSprinte();
  void DoRabattre();
  void DoRien();
  void ChangeLane(float dt);
  void SetWeights();
  void EaseOff();

  // The action a score belongs to (the scores' order list points at them).
  int32_t ActionOfScore(const float* score) const;

  Runner* runner;
  float temperament = 0.0f;
  float experience = 0.0f;
  float startReaction = 0.0f;
  int32_t spare = 0;
  float reserveFraction = 0.0f;
  float sprintDistance = 0.0f;
  int32_t placementOrder = 0;
  float upperPowerFactor = 0.0f;
  float lowerPowerFactor = 0.0f;
  int32_t action = 0;
  float decisionInterval = 0.0f;
  float decisionTimer = 0.0f;
  float affordablePower = 0.0f;
  float fullPower = 0.0f;
  float upperPower = 0.0f;
  float lowerPower = 0.0f;
  float laneTimer = 0.0f;
  float gapToLeader = 0.0f;
  float targetGap = 0.0f;
  Runner* neighbourInside = nullptr;
  Runner* neighbourAhead = nullptr;
  Runner* neighbourOutside = nullptr;
  float gapAhead = 0.0f;
  float gapInside = 0.0f;
  float gapOutside = 0.0f;
  float railDistance = 0.0f;
  float railClearance = 0.0f;
  float whipInterval = 0.0f;
  float whipTimer = 0.0f;
  int32_t sprintStyle = 0;
  float assessment[kAssessmentCount] = {};
  int32_t scoreCount = kScoreCount;
  // Pointers to the four scores, reordered by every decision.
  float* scoreOrder[kScoreCount];
  float vaTrainScore = 0.0f;
  float sprinteScore = 0.0f;
  float recolleScore = 0.0f;
  float rabattreScore = 0.0f;

private:
  // Clears the runner's target speed and speed adjustment.
  void ClearTargets();
};
