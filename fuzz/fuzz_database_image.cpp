// libFuzzer target: arbitrary bytes loaded as a ".bdb" database image, fresh
// and merged into a database that has tables (see DatabaseImageFuzz.h).
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/DatabaseImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  databasefuzz::Run(data, size);
  return 0;
}
