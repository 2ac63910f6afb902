#include "script/ModuleEntry.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/BlockMemory.h"
#include "script/BlockText.h"

ModuleEntry* ModuleEntry::Create(MemoryBlock* block, ScriptModule* owner, const char* name) {
  void* p = AllocFrom(block, sizeof(ModuleEntry));
  if (p == nullptr) return nullptr;
  auto* entry = new (p) ModuleEntry();
  entry->owner_ = owner;
  entry->name_ = BlockCopyText(block, name);
  if (entry->name_ == nullptr) {
    Destroy(block, entry);
    return nullptr;
  }
  return entry;
}

void ModuleEntry::Destroy(MemoryBlock* block, ModuleEntry* entry) {
  if (entry == nullptr) return;
  FreeFrom(block, entry->name_);
  FreeFrom(block, entry->paramTypes_);
  entry->~ModuleEntry();
  FreeFrom(block, entry);
}

bool ModuleEntry::SetName(MemoryBlock* block, const char* name) {
  if (name_ != nullptr && name != nullptr && std::strcmp(name_, name) == 0) return true;
  char* copy = BlockCopyText(block, name);
  if (copy == nullptr) return false;
  FreeFrom(block, name_);
  name_ = copy;
  return true;
}

bool ModuleEntry::SetParams(MemoryBlock* block, const int32_t* types, int32_t count) {
  int32_t* copy = nullptr;
  if (count > 0) {
    copy = static_cast<int32_t*>(AllocFrom(block, sizeof(int32_t) * static_cast<size_t>(count)));
    if (copy == nullptr) {
      AdoptParams(block, nullptr, 0);
      return false;
    }
    if (types != nullptr)
      std::memcpy(copy, types, sizeof(int32_t) * static_cast<size_t>(count));
    else
      std::memset(copy, 0, sizeof(int32_t) * static_cast<size_t>(count));
  }
  AdoptParams(block, copy, count > 0 ? count : 0);
  return true;
}

void ModuleEntry::AdoptParams(MemoryBlock* block, int32_t* types, int32_t count) {
  FreeFrom(block, paramTypes_);
  paramTypes_ = types;
  paramCount_ = types != nullptr ? count : 0;
}

void ModuleEntry::SwapContents(ModuleEntry* other) {
  std::swap(name_, other->name_);
  std::swap(symbol_, other->symbol_);
  std::swap(address_, other->address_);
  std::swap(paramCount_, other->paramCount_);
  std::swap(paramTypes_, other->paramTypes_);
}
