// libFuzzer target: arbitrary bytes loaded as a compiled script file, over a
// live program and into an empty image (see BxeFuzzLoad.h).
//
// Seeds: run once with ZD_BXE_SEEDS=<folder> set; the target writes a
// sample program there, plain and compressed, and exits. Fuzz with stderr
// closed for the target (the script error report writes there):
//   ZD_BXE_SEEDS=corpus build-fuzz/bin/fuzz_bxe_loader
//   build-fuzz/bin/fuzz_bxe_loader -dict=fuzz/chunk.dict -close_fd_mask=2 corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "fuzz/BxeFuzzLoad.h"

namespace {

void WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogMask(0);  // the loader's log lines would only slow the run
  if (const char* dir = std::getenv("ZD_BXE_SEEDS")) {
    WriteSeed(std::string(dir) + "/sample.bxe", bxefuzz::BuildSample(false));
    WriteSeed(std::string(dir) + "/sample-compressed.bxe", bxefuzz::BuildSample(true));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bxefuzz::Run(data, size);
  return 0;
}
