/*
 * Allocates native records from a MemoryBlock that each record remembers, so Destroy and SetName
 * need no block argument; Call passes each call on to whatever callback a library bound.
 */
#include "script/NativeFunction.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/BlockText.h"

NativeFunction* NativeFunction::Create(MemoryBlock* block) {
  void* p = AllocFrom(block, sizeof(NativeFunction));
  if (p == nullptr) return nullptr;
  auto* native = new (p) NativeFunction();
  native->block_ = block;
  return native;
}

void NativeFunction::Destroy(NativeFunction* native) {
  if (native == nullptr) return;
  MemoryBlock* block = native->block_;
  FreeFrom(block, native->name_);
  native->~NativeFunction();
  FreeFrom(block, native);
}

bool NativeFunction::SetName(const char* name) {
  char* copy = BlockCopyText(block_, name);
  if (copy == nullptr) return false;
  // The old name is freed only after the copy succeeds, so a failed SetName keeps the previous
  // name.
  FreeFrom(block_, name_);
  name_ = copy;
  return true;
}

int NativeFunction::Call(ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  if (callback_ == nullptr) {
    // The flag stops a script that keeps calling an unbound native from logging on every call.
    if (!reportedUnbound_) {
      Log("Native %s called but no library registered it\n", Name());
      reportedUnbound_ = true;
    }
    return 0;
  }
  return callback_(holder_, vm, argc, args, result);
}
