// Script sources are outside input: the compiler must stop at the first
// error or finish, never touch memory it does not own, and never leak. Code
// it finishes must pass the interpreter's load-time code check after a save
// and a load, since a program that compiles is expected to run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    SetLogMask(0);
    return true;
  }();
  (void)quiet;
  // Includes read files of the machine running the fuzzer; leave them out.
  for (size_t i = 0; i + 7 <= size; ++i)
    if (data[i] == 'i' && std::memcmp(data + i, "include", 7) == 0) return 0;
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
  void* bytes = nullptr;
  size_t length = 0;
  {
    ScriptVM image(&block, 0x2000, 0x400);
    ScriptCompiler compiler(&block, &image);
    if (!compiler.CompileText("fuzz.bnd", reinterpret_cast<const char*>(data), size)) return 0;
    if (image.SaveToMemory(&bytes, &length) != 0) return 0;
  }
  ScriptVM program(&block, 0x400);
  if (program.LoadFromMemory(bytes, length, "fuzz.bxe") != 0) {
    std::fprintf(stderr, "compiled program does not load\n");
    std::abort();
  }
  std::free(bytes);
  if (!program.Verify()) {
    std::fprintf(stderr, "compiled program fails the code check: %s\n", program.RunState().Failure());
    std::abort();
  }
  return 0;
}
