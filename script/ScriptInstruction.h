#pragma once
// One instruction of a program image: an opcode and a value operand. In
// memory the operand is a full ScriptValue (pointer-sized payload); in a
// compiled file an instruction is 12 bytes: opcode (4), payload word (4),
// type (1), mode (1), count (2), all little-endian.
#include <cstddef>
#include <cstdint>

#include "script/ScriptValue.h"

struct ScriptInstruction {
  int32_t op = 0;
  // Compile time only: 1 + the index of the compiler symbol that the fix-up
  // pass turns into this instruction's address and counts; 0 for none.
  uint32_t fixup = 0;
  ScriptValue operand{ScriptValueZero{}};  // all zero, as a fresh code array holds it
};

static_assert(sizeof(ScriptInstruction) == 24, "an instruction is an opcode word and a value");

constexpr size_t kScriptInstructionFileSize = 12;
