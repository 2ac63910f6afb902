// Calls into the scripts by name, as the host makes them.
#include <algorithm>

#include "core/Log.h"
#include "script/ModuleEntry.h"
#include "script/ScriptModule.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"

int ScriptVM::Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result) {
  if (name == nullptr) name = "";
  ScriptModule* module = CurrentModule();
  ModuleEntry* entry = module != nullptr ? module->FindEntry(name) : nullptr;
  if (entry == nullptr) {
    ScriptVMError(0, "Script run-time error: call of the script function '%s', which the program "
                     "does not export\n", name);
    if (result != nullptr) result->Clear();
    return -1;
  }
  // The entry's parameter count decides how many values the function takes
  // off the stack, so a caller that passes another count would unbalance it.
  if (argc != entry->ParamCount()) {
    ScriptVMError(0, "Script run-time error: call of '%s' with %d arguments, it takes %d\n", name,
                  argc, entry->ParamCount());
    if (result != nullptr) result->Clear();
    return -1;
  }
  return Run(entry->Address(), entry->ParamCount(), args, result);
}

ScriptValue* ScriptVM::ResolveReference(const ScriptValue* ref, uint32_t count) {
  if (ref == nullptr) return nullptr;
  uint64_t index = ref->Word();
  uint64_t end = index + count;
  if (ref->Type() == SVT_REFERENCE && ref->Mode() == REF_GLOBAL && end <= globalCount_) {
    if (end > globalsBuilt_) BuildGlobals(static_cast<uint32_t>(end));
    return &globals_[index];
  }
  if (ref->Type() == SVT_REFERENCE && ref->Mode() == REF_STACK && end <= sp_)
    return &stack_[index];
  if (ref->IsVmObject()) {
    // An array, or an element inside one (a structure inside an array or a
    // record): the values from there on.
    auto* at = static_cast<ScriptValue*>(ref->VmObject());
    const ScriptValue* first = run_.arrays.ArrayHolding(at, ref->Count());
    if (first != nullptr && static_cast<uint64_t>(at - first) + count <=
                                static_cast<uint64_t>(std::max(ScriptArrayTable::Count(first), 0)))
      return at;
  }
  Log("ScriptVM: the reference (type %u, mode %u, index %u) does not name %u values\n",
      ref->Type(), ref->Mode(), ref->Word(), count);
  return nullptr;
}
