// libFuzzer target: arbitrary bytes taken as a synchronisation delta by a
// client copy and by a server (see DatabaseDeltaFuzz.h).
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/DatabaseDeltaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  static deltafuzz::Rig rig;
  deltafuzz::Run(rig, data, size);
  return 0;
}
