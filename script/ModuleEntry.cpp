/*
 * Creates, frees and rewires module entries whose storage, name and parameter-type array all come
 * from one MemoryBlock, so Destroy and AdoptParams need the block that Create used. Create builds
 * the entry with placement new and unwinds through Destroy if copying the name fails. SwapContents
 * exchanges everything except the owner.
 */
#include "script/ModuleEntry.h"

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

void ModuleEntry::AdoptParams(MemoryBlock* block, int32_t* types, int32_t count) {
  FreeFrom(block, paramTypes_);
  paramTypes_ = types;
  // A null array forces the count to 0, so ParamType never indexes a null pointer.
  paramCount_ = types != nullptr ? count : 0;
}

void ModuleEntry::SwapContents(ModuleEntry* other) {
  std::swap(name_, other->name_);
  std::swap(symbol_, other->symbol_);
  std::swap(address_, other->address_);
  std::swap(paramCount_, other->paramCount_);
  std::swap(paramTypes_, other->paramTypes_);
}
