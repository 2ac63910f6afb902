// The interpreter's reports: where a fault happened and why, where a
// script was stopped from outside, the joins whose text was cut, and what
// OpPrint shows. Kept apart from the dispatch loop, which calls them only
// off its fast paths.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "script/ModuleEntry.h"
#include "script/ScriptDebugger.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptMachine.h"
#include "script/ScriptModule.h"
#include "script/ScriptStop.h"
#include "script/ScriptVMError.h"

namespace {

// Instructions whose cut joins one outermost call keeps count of.
constexpr size_t kMaxNotedCuts = 64;

// " (FILE(LINE))" for the source line the debugger last stepped onto, when
// the program was compiled with line steps; else "".
void DescribeSourceLine(ScriptRunState& rs, char* out, size_t size) {
  out[0] = '\0';
  ScriptDebugger* dbg = rs.ExistingDebugger();
  if (dbg != nullptr && dbg->Current() != nullptr && dbg->Current()->file != nullptr)
    std::snprintf(out, size, " (%s(%d))", dbg->Current()->file, dbg->Current()->line);
}

}  // namespace

// Names a function for a report: its entry name when a module exports it,
// else the name the compiler gave it when the program came from the
// compiler in this process or from a compiled file with its names file,
// else its address.
void ScriptDescribeFunction(ScriptMachine& vm, const ScriptFunctionInfo& f, char* out, size_t size) {
  for (uint32_t m = 0; m < vm.Image().ModuleCount(); ++m) {
    ScriptModule* module = vm.Image().GetModule(m);
    if (module == nullptr) continue;
    for (uint32_t e = 0; e < module->EntryCount(); ++e) {
      ModuleEntry* entry = module->Entry(e);
      if (entry == nullptr || entry->Address() < f.entry || entry->Address() > f.start) continue;
      if (m == 0)
        std::snprintf(out, size, "'%s'", entry->Name());
      else
        std::snprintf(out, size, "'%s.%s'", module->Name(), entry->Name());
      return;
    }
  }
  if (const char* name = vm.Image().FunctionNames().Find(f.entry, f.start)) {
    std::snprintf(out, size, "'%s'", name);
    return;
  }
  std::snprintf(out, size, "the function at %u", f.entry);
}

void ScriptDescribePosition(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc, char* out, size_t size) {
  const ScriptFunctionInfo* f = rs.FunctionAt(pc);
  if (f == nullptr) {
    std::snprintf(out, size, "at instruction %u", pc);
    return;
  }
  // A name too long for the room left is cut.
  const int n = std::snprintf(out, size, "at instruction %u in ", pc);
  if (n > 0 && static_cast<size_t>(n) < size) ScriptDescribeFunction(vm, *f, out + n, size - static_cast<size_t>(n));
}

void ScriptReportFault(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc, const char* format, ...) {
  char cause[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(cause, sizeof cause, format, args);
  va_end(args);
  char where[256];
  ScriptDescribePosition(vm, rs, pc, where, sizeof where);
  char source[300];
  DescribeSourceLine(rs, source, sizeof source);
  ScriptVMError(0, "Script run-time error: %s, %s%s\n", cause, where, source);
}

void ScriptReportStop(ScriptMachine& vm, ScriptRunState& rs, uint32_t pc) {
  const int reason = script_stop::Take();
  char where[256];
  ScriptDescribePosition(vm, rs, pc, where, sizeof where);
  char source[300];
  DescribeSourceLine(rs, source, sizeof source);
  if (reason == kScriptStopTimeLimit)
    Log("Script: the run's time limit stopped the script %s%s\n", where, source);
  else
    Log("Script: signal %d (%s) stopped the script %s%s\n", reason, strsignal(reason), where, source);
}

// The value a reference names for OpPrint, or null when it names no slot
// (the live stack ends at sp, the value's own slot, already popped).
ScriptValue* ScriptResolvePrinted(ScriptMachine& vm, ScriptValue* value, ScriptValue* sp, ScriptValue* bp) {
  if (value->Type() != SVT_REFERENCE) return value;
  ScriptValue* S = vm.Stack();
  int64_t index = static_cast<int32_t>(value->Word());
  switch (value->Mode()) {
    case REF_GLOBAL:
      return vm.Image().Global(value->Word());
    case REF_FRAME:
      index += bp - S;
      break;
    case REF_STACK:
      index += sp - S;  // SP after the pop
      break;
    default:
      return value;
  }
  return (index >= 0 && index < sp - S) ? &S[index] : nullptr;
}

// A join at pc cut a text of length characters. Noted, and said once per
// instruction when the outermost call ends (ScriptReportTextCuts), so a loop that
// keeps appending to a full text logs one line with a count, not one a turn.
void ScriptNoteTextCut(ScriptRunState& rs, uint32_t pc, size_t length) {
  for (ScriptTextCut& cut : rs.textCuts) {
    if (cut.pc != pc) continue;
    ++cut.count;
    if (length > cut.longest) cut.longest = length;
    return;
  }
  if (rs.textCuts.size() < kMaxNotedCuts) rs.textCuts.push_back({pc, 1, length, length});
}

void ScriptReportTextCuts(ScriptMachine& vm, ScriptRunState& rs) {
  for (const ScriptTextCut& cut : rs.textCuts) {
    char where[256];
    ScriptDescribePosition(vm, rs, cut.pc, where, sizeof where);
    if (cut.count == 1)
      Log("Script: a joined text of %zu characters was cut to %zu, %s\n", cut.first, kScriptMaxConcat, where);
    else
      Log("Script: a joined text of %zu characters was cut to %zu, and %u more there (the longest %zu "
          "characters), %s\n",
          cut.first, kScriptMaxConcat, cut.count - 1, cut.longest, where);
  }
  rs.textCuts.clear();
}

void ScriptPrintValue(const ScriptValue& v) {
  switch (v.Type()) {
    case SVT_STRING: Log("Sortie: %s\n", v.Text()); break;
    case SVT_INT: Log("Sortie: %d\n", v.Int()); break;
    case SVT_FLOAT: Log("Sortie: %f\n", static_cast<double>(v.Float())); break;
    default: break;
  }
}

