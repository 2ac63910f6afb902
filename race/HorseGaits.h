#pragma once
// The gait tables of the 3D horses: for each of the three animated parts
// (horse, rider, sulky) eleven entries, each saying how fast an animation
// plays, at which runner speed it plays at its nominal rate, how many frames
// one cycle has and which animation of the part's mesh it is. The runners'
// animation code picks entries by index; the values depend on the
// discipline.
#include <cstdint>

class SceneData;

// The animated parts, in the order of the horse set's tables and mesh slots.
enum HorsePart : int32_t {
  kHorsePartHorse = 0,
  kHorsePartRider = 1,
  kHorsePartSulky = 2,
  kHorsePartCount = 3,
};

// Entry indices.
enum GaitIndex : int32_t {
  kGaitSlow = 0,
  kGaitNormal = 1,
  kGaitFast = 2,
  kGaitWhip = 3,
  kGaitWaitingPose = 4,
  kGaitWaitingA = 5,
  kGaitWaitingB = 6,
  kGaitVictoryA = 7,
  kGaitVictoryB = 8,
  kGaitJump = 9,
  kGaitHalfFall = 10,
  kGaitCount = 11,
};

struct GaitEntry {
  float framesPerSecond = 24.0f;
  // The runner speed at which the animation plays at its nominal rate.
  float referenceSpeed = 10.0f;
  int32_t frameCount = 24;
  // The animation of the part's mesh; -1 when the mesh has no such one.
  int32_t animation = 0;
};

using GaitTable = GaitEntry[kGaitCount];

// Every entry of the three tables back to its start value.
void ResetGaitTables(GaitTable tables[kHorsePartCount]);

// Sets the entries that the race type gives values to (1 and 2 gallop,
// 3 ridden trot, 4 trot in harness; any other value counts as gallop) and
// looks their animations up by name in the parts' scenes (meshes[part], null
// when that part has no mesh: the entry gets -1). The other entries are left
// as they are.
void ApplyGaitTables(int32_t raceType, GaitTable tables[kHorsePartCount],
                     const SceneData* const meshes[kHorsePartCount]);

// The name of the animation the race type gives to an entry of a part's
// table, or null when it gives none.
const char* GaitAnimationName(int32_t raceType, int32_t part, int32_t index);
