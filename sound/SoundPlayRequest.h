#pragma once
// What a pick of a sound category tells its emitter: the sample to play, the
// delay until the category plays again, and whether it loops.
#include <cstdint>

struct SoundPlayRequest {
  int32_t sample = 0;
  // Set by the caller before the pick.
  int32_t category = 0;
  float delay = 0.0f;
  int32_t chosen = 0;
  int32_t soundCount = 0;
  int32_t loop = 0;
};
