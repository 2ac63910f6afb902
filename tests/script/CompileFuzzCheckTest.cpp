// The script compiler's fuzz check (fuzz/ScriptCompileFuzz.h) on sources
// that compile with the game's sizes: each must load and pass the code
// check, and a frame past the game's stack is refused by the compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz/ScriptCompileFuzz.h"
#include "script/Compiler.h"
#include "script/ScriptLimits.h"
#include "script/ScriptVM.h"
#include "tests/core/FuzzReplay.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

class CompileFuzzCheckTest : public ValuePoolFixture {};

std::string Check(const std::string& source) {
  return compilefuzz::Check(reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

}  // namespace

TEST_F(CompileFuzzCheckTest, ProgramsThatCompileRunWithTheGamesSizes) {
  LogCapture quiet;
  const char* sources[] = {
      "export func void Main() { var i32x a[2000]; a[1] = 2; }",
      // More locals than a small stack holds, and a structure local.
      "export func void Main() { var i32x a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r;"
      " a = 1; r = a; }",
      "typedef struct P { i32x x; i32x y; } P;\n"
      "export func void Main() { var P p; p.x = 1; p.y = p.x; }",
  };
  for (const char* source : sources) EXPECT_EQ(Check(source), "") << source;
}

// A function whose frame passes the stack it will run with is a compile
// error, not a program that fails its code check.
TEST_F(CompileFuzzCheckTest, FrameBeyondTheStackIsACompileError) {
  LogCapture quiet;
  const std::string source = "export func void Main() { var i32x a[70000]; a[1] = 2; }";
  EXPECT_EQ(Check(source), "");
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
  ScriptVM image(&block, kGameScriptSizes.codeCapacity, kGameScriptSizes.globals);
  ScriptCompiler compiler(&block, &image);
  compiler.SetStackSlots(kGameScriptSizes.stackSlots);
  EXPECT_FALSE(compiler.CompileText("big.bnd", source.data(), source.size()));
  EXPECT_STREQ(compiler.ErrorText(), "'a' : too many variables.");
}

// Sources kept from fuzzing the compiler go through the same check.
TEST_F(CompileFuzzCheckTest, KeptFuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("script_compiler", [](const uint8_t* data, size_t size) {
    EXPECT_EQ(compilefuzz::Check(data, size), "");
  });
}
