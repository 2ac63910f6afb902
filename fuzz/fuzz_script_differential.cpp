// The compiler's rewrites and the interpreter's fused forms change how fast
// a script runs, never what it computes: each input becomes a random
// program of values of mixed tags (ScriptDifferential.h), compiled with and
// without the rewrites and run fused and plain; any difference in what the
// runs print, the faults they report or the globals they leave is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "fuzz/ScriptDifferential.h"
#include "script/ScriptVMError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    SetDebugOutputToStderr(false);
    // A run-time fault abandons the faulting call instead of ending the
    // process: the fault is part of what the four runs must agree on.
    SetScriptErrorHook([](const char*, void*) {}, nullptr);
    return true;
  }();
  (void)quiet;
  const std::string failure = scriptdiff::Check(scriptdiff::MakeProgram(data, size));
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
