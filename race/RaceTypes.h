#pragma once
// The four kinds of race and what the simulation takes from each: the
// runners' size on the course, their energy, the start, the pace limits,
// the energy cost and top speed, and what a pace break and a handicap do.
// Lengths are in track units, the units the race distance is measured in.
#include <cstdint>

// "Planning_Annee.eTypeCrs".
constexpr int32_t kRaceGallop = 1;         // gallop on the flat
constexpr int32_t kRaceHurdles = 2;        // gallop over hurdles
constexpr int32_t kRaceTrotRidden = 3;     // trot, ridden
constexpr int32_t kRaceTrotHarness = 4;    // trot in harness, with sulky

// Race states.
constexpr int32_t kStateStart = 0;
constexpr int32_t kStateRunning = 1;
constexpr int32_t kStateFinished = 2;

// The most runners a race holds (the replicated flow's bound).
constexpr int32_t kMaxRunners = 20;

// The fixed simulation step, in seconds.
constexpr float kRaceStep = 0.02f;

inline bool IsTrotRace(int32_t type) { return type == kRaceTrotRidden || type == kRaceTrotHarness; }

struct RaceTypeConstants {
  float runnerLength;
  float halfWidth;
  int32_t baseEnergy;
  // Distance energy = integer part of (race length x factor + 1).
  float distanceEnergyFactor;
  float openingDistance;
  float minPace;
  float maxPace;
  float energyCostFactor;
  float topSpeedAi;
  float topSpeedPlayer;
};

// The constants of a race type; a value outside 1 to 4 counts as gallop on
// the flat everywhere except where the type is tested itself.
const RaceTypeConstants& GetRaceTypeConstants(int32_t type);
