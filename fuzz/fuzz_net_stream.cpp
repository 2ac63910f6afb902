// libFuzzer target: arbitrary bytes as a received connection stream
// (messages, compressed and raw blocks) and as one network message.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/NetStreamFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the parser's log lines would only slow the run
  netstreamfuzz::Run(data, size);
  return 0;
}
