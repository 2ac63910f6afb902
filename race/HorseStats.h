#pragma once
// What a runner carries of its horse and of its race: the characteristics
// read from the game database, the preferences met, the effort, energy and
// drive of the power model, the whip, the rider's three influence weights and
// the places of the tactic rankings made at the start.
#include <cstdint>
#include <string>

struct HorseStats {
  static constexpr int32_t kTacticScores = 7;

  std::string name;
  float mass = 580.0f;
  float heavinessSensitivity = 50.0f;
  float power = 100.0f;
  float endurance = 100.0f;
  float acceleration = 10.0f;
  float form = 0.0f;
  float temperament = 0.0f;
  float technique = 0.0f;
  int32_t level = 0;
  int32_t gridPlace = 0;
  int32_t preferredPlace = 1;
  int32_t preferredDistance = 1;
  int32_t preferredSurface = 1;
  float preferenceBonus = 0.0f;
  float handicap = 0.0f;
  // Share of the available drive used, 0 to 1.
  float effort = 0.0f;
  float powerBase = 0.0f;
  float driveCap = 0.0f;
  float drive = 0.0f;
  float energy = 0.0f;
  float initialEnergy = 0.0f;
  // Seconds since the effort was last set.
  float effortTime = 0.0f;
  float targetSpeed = 0.0f;
  // 0 to 1, trot races only.
  float paceBreakTendency = 0.0f;
  float speedAdjustment = 0.0f;
  int32_t disqualified = 0;
  float whipReserve = 0.0f;
  float whipReserveMax = 0.0f;
  float whipRecoveryFactor = 0.0f;
  float whipRecovery = 0.0f;
  int32_t pendingStrokes = 0;
  float strokeTime = 0.0f;
  float strokeTimeout = 0.0f;
  float strokeDuration = 0.0f;
  float whipBoost = 0.0f;
  int32_t strokesGiven = 0;
  int32_t strokesShown = 0;
  // The rider's influence: weights of the lower right, top and lower left
  // corners of the order triangle.
  float recoveryWeight = 1.0f;
  float gaitWeight = 0.0f;
  float shelterWeight = 0.0f;
  uint8_t energyPlace = 0;
  float powerCopy = 0.0f;
  uint8_t powerPlace = 0;
  float accelerationCopy = 0.0f;
  uint8_t accelerationPlace = 0;
  uint8_t placeSum = 0;
  uint8_t sumPlace = 0;
  float tacticScores[kTacticScores] = {};

  // Back to the values above, those a new block starts with.
  void Reset();
  // effort = clamp(effort + x, 0, 1); the effort time restarts.
  void AddEffort(float x);
  // effort = x; the effort time restarts.
  void SetEffort(float x);
};

// 1 plus the whole steps of 12 in max(0, m - 30), at most 5: below 42 gives
// 1, 78 and above 5.
int32_t LevelFromMean(float m);
