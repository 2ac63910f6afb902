// libFuzzer target: arbitrary bytes opened as a RIFF/WAVE sound, its format
// read and its data copied out in uneven pieces.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  WaveFile wave(nullptr);
  if (wave.OpenImage(data, size, "fuzz") != WAVE_OK) return 0;
  const WaveFormat* format = wave.Format();
  // The extra format bytes lie inside the copy the reader made.
  const volatile uint8_t* extra = reinterpret_cast<const uint8_t*>(format) + sizeof(WaveFormat);
  uint32_t sum = 0;
  for (uint16_t i = 0; i < format->extraSize; ++i) sum += extra[i];
  uint8_t buffer[61];
  size_t total = 0, n;
  while ((n = wave.Read(buffer, sizeof(buffer) - (total % 7))) > 0) total += n;
  if (total != wave.DataSize()) __builtin_trap();
  (void)sum;
  return 0;
}
