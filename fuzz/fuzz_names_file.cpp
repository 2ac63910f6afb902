// libFuzzer target: arbitrary bytes read as the names file of a small
// compiled program (see NamesFileFuzz.h).
//
// Seeds: run once with ZD_NAMES_SEEDS=<folder> set; the target writes the
// program's names file there and exits:
//   ZD_NAMES_SEEDS=corpus build-fuzz/bin/fuzz_names_file
//   build-fuzz/bin/fuzz_names_file -dict=fuzz/chunk.dict corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "fuzz/NamesFileFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogMask(0);  // the reader's log lines would only slow the run
  if (const char* folder = std::getenv("ZD_NAMES_SEEDS")) {
    namesfuzz::Program& p = namesfuzz::Sample();
    const bool written = ScriptNamesFile::Write(std::string(folder) + "/sample.bxe.names", p.key,
                                                p.vm.Image().CodeCount(), p.names, false);
    std::exit(written ? 0 : 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namesfuzz::Run(data, size);
  return 0;
}
