#include "script/NativeFunction.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/BlockText.h"
#include "script/ScriptVM.h"

NativeFunction* NativeFunction::Create(ScriptVM* owner) {
  void* p = AllocFrom(owner ? owner->GetBlock() : nullptr, sizeof(NativeFunction));
  if (p == nullptr) return nullptr;
  auto* native = new (p) NativeFunction();
  native->owner_ = owner;
  return native;
}

void NativeFunction::Destroy(NativeFunction* native) {
  if (native == nullptr) return;
  MemoryBlock* block = native->owner_ ? native->owner_->GetBlock() : nullptr;
  FreeFrom(block, native->name_);
  native->~NativeFunction();
  FreeFrom(block, native);
}

bool NativeFunction::SetName(const char* name) {
  MemoryBlock* block = owner_ ? owner_->GetBlock() : nullptr;
  char* copy = BlockCopyText(block, name);
  if (copy == nullptr) return false;
  FreeFrom(block, name_);
  name_ = copy;
  return true;
}

int NativeFunction::Call(int32_t argc, ScriptValue* args, ScriptValue* result) {
  if (callback_ == nullptr) {
    if (!reportedUnbound_) {
      Log("Native %s called but no library registered it\n", Name());
      reportedUnbound_ = true;
    }
    return 0;
  }
  return callback_(holder_, owner_, argc, args, result);
}
