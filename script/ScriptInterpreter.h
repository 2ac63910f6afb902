#pragma once
// Between the code checker and the interpreter loop (not for other users).
#include <cstdint>

#include "script/ScriptRunState.h"

// Replaces the kind numbers the checker left in the decoded entries by the
// addresses of the interpreter's handlers.
void ScriptInterpreterLink(ScriptDecodedOp* ops, uint32_t count);

// Rewrites the checked and decoded function f into fused entries
// (ScriptFusion.cpp). depth and target cover the function alone, from its
// first instruction f.entry: depth[pc - f.entry] is negative for unreachable
// instructions, target[pc - f.entry] nonzero where a jump lands.
struct ScriptInstruction;
void ScriptFuseFunction(const ScriptInstruction* code, const ScriptFunctionInfo& f,
                        const int32_t* depth, const uint8_t* target, ScriptDecodedOp* ops);

// Packing of the b operand of the fused entries that may involve globals.
constexpr uint32_t kFusedXLocal = 1u << 0;   // first variable is a frame slot (else a global)
constexpr uint32_t kFusedYVar = 1u << 1;     // second operand is a variable (else c is a constant)
constexpr uint32_t kFusedYLocal = 1u << 2;   // second variable is a frame slot
constexpr uint32_t kFusedZLocal = 1u << 3;   // stored variable is a frame slot
constexpr int kFusedOpShift = 8;             // the arithmetic or comparison opcode
