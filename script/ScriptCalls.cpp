// Calls into the scripts by name, as the host makes them.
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
