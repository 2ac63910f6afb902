#pragma once
// The lights of a scene as two renderer light sets: the first holds the
// scene's lights (the first four of them), the second starts empty for an
// owner that fills it (the race world's second lighting).
#include "render/LightSet.h"

class SceneData;

struct LightBlock {
  LightSet sets[2];

  // The first set takes the scene's lights; the second is emptied.
  void Build(const SceneData* scene);
  LightSet* First() { return &sets[0]; }
  LightSet* Second() { return &sets[1]; }
};
