// libFuzzer target: arbitrary bytes read as a scene file, then reshaped.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/SceneFuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  scenefuzz::Run(data, size);
  return 0;
}
