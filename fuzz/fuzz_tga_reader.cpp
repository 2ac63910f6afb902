// libFuzzer target: arbitrary bytes read as a TGA file and as a packed
// picture, then halved, colourised and converted as a load would.
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "fuzz/TgaFuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  tgafuzz::Run(data, size);
  return 0;
}
