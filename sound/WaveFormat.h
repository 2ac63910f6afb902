#pragma once
// The wave format of a RIFF "fmt " chunk as the engine keeps it: the 18-byte
// record (format tag, channels, rate, bytes per second, block align, bits per
// sample, extra size), followed in memory by its extra bytes when it has any.
#include <cstdint>

constexpr uint16_t kWaveFormatPcm = 1;

#pragma pack(push, 1)
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "the wave format record is 18 bytes");
