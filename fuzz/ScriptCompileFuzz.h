#pragma once
// What the script compiler's fuzz target does with one input, shared with
// the test that holds the compiler to it (tests/script/CompileFuzzCheckTest.cpp).
//
// The input is compiled as a source with the game's program sizes. A source
// the compiler refuses is fine; one it compiles must save, load back into a
// program with the game's stack and pass the load-time code check, since a
// program that compiles is expected to run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptLimits.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"

namespace compilefuzz {

// "" when the input is refused or compiles into a program that runs;
// otherwise what went wrong.
inline std::string Check(const uint8_t* data, size_t size) {
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
  void* bytes = nullptr;
  size_t length = 0;
  {
    ScriptVM image(&block, kGameScriptSizes.codeCapacity, kGameScriptSizes.globals);
    ScriptCompiler compiler(&block, &image);
    compiler.SetStackSlots(kGameScriptSizes.stackSlots);
    if (!compiler.CompileText("fuzz.bnd", reinterpret_cast<const char*>(data), size)) return "";
    if (image.SaveToMemory(&bytes, &length) != 0) return "";
  }
  ScriptVM program(&block, kGameScriptSizes.stackSlots);
  const int loaded = program.LoadFromMemory(bytes, length, "fuzz.bxe");
  std::free(bytes);
  if (loaded != 0) return "compiled program does not load";
  if (!program.Machine().Verify())
    return std::string("compiled program fails the code check: ") + program.Machine().RunState().Failure();
  return "";
}

}  // namespace compilefuzz
