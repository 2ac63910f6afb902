#pragma once
// The sizes of the game's script program: the instructions and globals a
// compilation may fill and the stack slots the program runs with. The game,
// the command-line compiler and runner and the compiler's fuzzer all build
// their programs with these, so the code check that a program passes in one
// of them is the check it passes in the others.
#include <cstdint>

struct ScriptProgramSizes {
  uint32_t codeCapacity;  // instructions of a program being compiled
  uint32_t globals;       // global slots of a program being compiled
  uint32_t stackSlots;    // stack of the running program
};

inline constexpr ScriptProgramSizes kGameScriptSizes = {0x40000, 0x10000, 0x10000};
