#pragma once
// The kind the code check gave each decoded entry of a program, told apart
// by its handler: the check links every kind to the interpreter's handler
// for it, so a table of all kinds linked the same way names them back.
#include <cstdint>
#include <map>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptVM.h"

// The kind of the entry at pc of a checked program; EK_Bad for a handler of
// no kind.
inline ScriptExecKind DecodedKind(ScriptVM& program, uint32_t pc) {
  static const std::map<const void*, ScriptExecKind> kindOf = [] {
    std::vector<ScriptDecodedOp> table(EK_Count);
    for (uint32_t k = 0; k < EK_Count; ++k)
      table[k].handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(k));
    ScriptInterpreterLink(table.data(), EK_Count);
    std::map<const void*, ScriptExecKind> kinds;
    for (uint32_t k = 0; k < EK_Count; ++k) kinds.emplace(table[k].handler, static_cast<ScriptExecKind>(k));
    return kinds;
  }();
  const auto found = kindOf.find(program.Machine().RunState().Ops()[pc].handler);
  return found != kindOf.end() ? found->second : EK_Bad;
}

// The kinds of all its entries, in the order of the code.
inline std::vector<ScriptExecKind> DecodedKinds(ScriptVM& program) {
  std::vector<ScriptExecKind> kinds;
  for (uint32_t pc = 0; pc < program.Image().CodeCount(); ++pc) kinds.push_back(DecodedKind(program, pc));
  return kinds;
}
