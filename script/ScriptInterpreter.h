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
