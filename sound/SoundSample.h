#pragma once
// A loaded mono sound: its wave format and its sample data, in the back
// end's memory block.
#include <cstdint>

#include "sound/WaveFormat.h"

class MemoryBlock;

struct SoundSample {
  MemoryBlock* block = nullptr;
  WaveFormat format;
  uint8_t* data = nullptr;
  uint32_t dataSize = 0;
};
