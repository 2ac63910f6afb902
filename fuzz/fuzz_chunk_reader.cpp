// libFuzzer target: arbitrary bytes opened as an in-memory chunk container,
// plain or compressed, and walked generically.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/ChunkFuzzWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  chunkfuzz::Run(data, size);
  return 0;
}
