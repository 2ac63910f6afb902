// Script sources are outside input: the compiler must stop at the first
// error or finish, never touch memory it does not own, and never leak. Code
// it finishes must load and pass the code check with the game's sizes
// (ScriptCompileFuzz.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "fuzz/ScriptCompileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    SetLogMask(0);
    return true;
  }();
  (void)quiet;
  // Includes read files of the machine running the fuzzer; leave them out.
  for (size_t i = 0; i + 7 <= size; ++i)
    if (data[i] == 'i' && std::memcmp(data + i, "include", 7) == 0) return 0;
  const std::string failure = compilefuzz::Check(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
