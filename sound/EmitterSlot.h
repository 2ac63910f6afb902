#pragma once
// A place in the world that sounds play from: up to six sounds at once,
// sharing the slot's position and distances. Released slots are handed out
// again by later emitter creations.
#include <cstdint>

class DXSound;
class MemoryBlock;
class SoundInstance;

struct EmitterSlot {
  static constexpr int32_t kPlaces = 6;

  DXSound* owner = nullptr;
  MemoryBlock* block = nullptr;
  SoundInstance* places[kPlaces] = {};
  int32_t capacity = kPlaces;
  float position[3] = {0, 0, 0};
  float minDistance = 1.0f;
  float maxDistance = 10.0f;
  // Set by a release; the slot empties and frees at the next update.
  int32_t release = 0;
  int32_t index = 0;
};
