#pragma once
// The scene files of the 3D horses by discipline and horse detail level: the
// horse, the rider and, in harness, the sulky and its wheel. Detail 3 takes
// every mesh at full detail, detail 2 the horse at full detail and the rest
// at low detail (names ending in L), any other level low detail throughout.
#include <cstdint>

// The mesh slots of the horse set.
enum HorseMeshSlot : int32_t {
  kHorseMeshHorse = 0,
  kHorseMeshRider = 1,
  kHorseMeshSulky = 2,
  kHorseMeshWheel = 3,
  kHorseMeshCount = 4,
};

// The file of a slot for the race type and detail level, or null when the
// discipline has no such mesh (sulky and wheel outside harness trot).
const char* HorseMeshFile(int32_t raceType, int32_t horseDetail, int32_t slot);
