// libFuzzer target: arbitrary datagrams handed to the actor client after its
// handshake, to the actor server as passes, and to a viewer's replicated
// state as snapshots.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/ActorDatagramFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the log lines would only slow the run
  actorfuzz::Run(data, size);
  return 0;
}
