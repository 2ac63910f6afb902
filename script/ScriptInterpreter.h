#pragma once
// Between the code checker and the interpreter loop (not for other users).
#include <cstddef>
#include <cstdint>

#include "script/ScriptRunState.h"

class ScriptMachine;

// Longest text a join builds; longer ones are cut.
constexpr size_t kScriptMaxConcat = 2047;

// Runs the checked and decoded code from start until the return to mark
// (ScriptInterpreter.cpp): kScriptExecDone, or kScriptExecFaulted after a
// fault was reported. The call's frame and links are on the stack already.
constexpr int kScriptExecDone = 0;
constexpr int kScriptExecFaulted = 1;
int ScriptExecute(ScriptMachine* machine, ScriptRunState* rs, uint32_t start, uint32_t mark);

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

// Lets the loops of the fused function f that reach arrays through a
// record in a local read each such member at most once each time they are
// entered, into slots added to the frame, where the loop's member paths
// find it (ScriptLoopLift.cpp); grows f's frame by those slots. lifts gains
// the loops.
void ScriptLiftLoops(const ScriptInstruction* code, ScriptFunctionInfo& f, const int32_t* depth,
                     const uint8_t* target, ScriptDecodedOp* ops, std::vector<ScriptLoopLift>& lifts);

// The interpreter's reports (ScriptRunReports.cpp).
// Names the function f: "'Main'" (or "'module.Main'") when a module exports
// it, "'name'" with the name the compiler gave it when that is known, else
// "the function at N".
void ScriptDescribeFunction(ScriptMachine& vm, const ScriptFunctionInfo& f, char* out, size_t size);
// Names the function that holds pc: "at instruction N in " and the
// function as ScriptDescribeFunction names it.
void ScriptDescribePosition(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc, char* out, size_t size);
// Logs a run-time fault at pc with the cause format gives.
void ScriptReportFault(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Takes the stop asked from outside (ScriptStop.h) and logs its reason and
// pc, where the script stopped.
void ScriptReportStop(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc);
// The value a reference names for OpPrint, or null when it names no slot
// (the live stack ends at sp, the value's own slot, already popped).
ScriptValue* ScriptResolvePrinted(ScriptMachine& vm, ScriptValue* value, ScriptValue* sp, ScriptValue* bp);
// Notes that the join at pc cut a text of length characters.
void ScriptNoteTextCut(ScriptRunState& rs, uint32_t pc, size_t length);
// Logs the cut joins noted since the outermost call began, and forgets them.
void ScriptReportTextCuts(ScriptMachine& vm, ScriptRunState& rs);
// What OpPrint shows of a value.
void ScriptPrintValue(const ScriptValue& v);
