/*
 * Keeps a module's named entries in memory taken from one block: Create and Destroy pair the
 * placement-built object with its name, its entry pointer array and its name index. AddEntry
 * appends entries, growing the array by doubling from 32 slots. FindEntry scans the entries below
 * 16 of them; from 16 on it uses an open-addressed index that is built as lookups ask for it.
 * TakeContents moves a freshly loaded module into this one by position and clears the index, so
 * the next lookup rebuilds it.
 */
#include "script/ScriptModule.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/BlockText.h"
#include "script/ModuleEntry.h"
#include "script/ScriptHash.h"
#include "script/ScriptSymbol.h"

ScriptModule* ScriptModule::Create(MemoryBlock* block, const char* name) {
  void* p = AllocFrom(block, sizeof(ScriptModule));
  if (p == nullptr) return nullptr;
  // Placement new into block memory, so Destroy runs the destructor itself before handing the
  // bytes back.
  auto* module = new (p) ScriptModule();
  module->block_ = block;
  module->name_ = BlockCopyText(block, name);
  if (module->name_ == nullptr) {
    Destroy(module);
    return nullptr;
  }
  return module;
}

void ScriptModule::Destroy(ScriptModule* module) {
  if (module == nullptr) return;
  MemoryBlock* block = module->block_;
  // Walks the whole capacity, not the count, so entries retired by TakeContents past the current
  // count are freed too; slots never used hold null because Grow zeroes them.
  for (uint32_t i = 0; i < module->entryCapacity_; ++i)
    ModuleEntry::Destroy(block, module->entries_[i]);
  FreeFrom(block, module->entries_);
  FreeFrom(block, module->index_);
  FreeFrom(block, module->name_);
  module->~ScriptModule();
  FreeFrom(block, module);
}

bool ScriptModule::SetName(const char* name) {
  // An equal name keeps the current copy and allocates nothing; if the copy fails, the old name
  // stays.
  if (name_ != nullptr && name != nullptr && std::strcmp(name_, name) == 0) return true;
  char* copy = BlockCopyText(block_, name);
  if (copy == nullptr) return false;
  FreeFrom(block_, name_);
  name_ = copy;
  return true;
}

bool ScriptModule::Grow(uint32_t minimum) {
  if (minimum <= entryCapacity_) return true;
  uint64_t capacity = entryCapacity_;
  // Example: capacity 0 and minimum 1 gives 32; a full 32 with minimum 33 gives 64.
  if (capacity < 32) capacity = 32;
  while (capacity < minimum) capacity *= 2;
  // The cap at 2^30 pointers keeps the narrowing back to uint32_t exact.
  if (capacity > 0x40000000u) return false;
  auto* grown = static_cast<ModuleEntry**>(
      ReallocFrom(block_, entries_, sizeof(ModuleEntry*) * static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  // Only the new tail is zeroed; the earlier slots keep their entries, retired ones included.
  std::memset(grown + entryCapacity_, 0, sizeof(ModuleEntry*) * (capacity - entryCapacity_));
  entries_ = grown;
  entryCapacity_ = static_cast<uint32_t>(capacity);
  return true;
}

int32_t ScriptModule::AddEntry(ScriptSymbol* symbol, const char* name) {
  if (entryCount_ == entryCapacity_ && !Grow(entryCount_ + 1)) {
    Log("ScriptModule %s: no room for the entry %s\n", Name(), name ? name : "");
    return -1;
  }
  uint32_t index = entryCount_;
  // A retired entry from an earlier load may still stand in this position.
  ModuleEntry::Destroy(block_, entries_[index]);
  entries_[index] = nullptr;
  ModuleEntry* entry = ModuleEntry::Create(block_, this, name);
  if (entry == nullptr) {
    Log("ScriptModule %s: no room for the entry %s\n", Name(), name ? name : "");
    return -1;
  }
  entry->SetSymbol(symbol);
  if (symbol != nullptr) {
    entry->SetAddress(static_cast<uint32_t>(symbol->address));
    // A negative parameter count is taken as none.
    int32_t count = symbol->count > 0 ? symbol->count : 0;
    if (count > 0) {
      // Parameter ids come from the parameter symbols; missing ones are 0.
      int32_t* ids = static_cast<int32_t*>(
          AllocFrom(block_, sizeof(int32_t) * static_cast<size_t>(count)));
      if (ids != nullptr) {
        for (int32_t i = 0; i < count; ++i)
          ids[i] = (symbol->members != nullptr && i < symbol->memberCount)
                       ? symbol->members[i].typeId
                       : 0;
      }
      entry->AdoptParams(block_, ids, count);
    }
  }
  entries_[index] = entry;
  ++entryCount_;
  return static_cast<int32_t>(index);
}

ModuleEntry* ScriptModule::FindEntry(const char* name) const {
  if (name == nullptr) return nullptr;
  // If the index cannot grow, the lookup falls through to the scan below.
  if (entryCount_ >= kIndexFrom && IndexEntries()) {
    // The walk ends at an empty slot, which always exists because IndexEntry keeps the index at
    // most half full.
    for (uint32_t at = HashString(name) & indexMask_; index_[at] != 0; at = (at + 1) & indexMask_) {
      ModuleEntry* entry = entries_[index_[at] - 1];
      if (std::strcmp(entry->Name(), name) == 0) return entry;
    }
    return nullptr;
  }
  for (uint32_t i = 0; i < entryCount_; ++i)
    if (entries_[i] != nullptr && std::strcmp(entries_[i]->Name(), name) == 0) return entries_[i];
  return nullptr;
}

bool ScriptModule::IndexEntries() const {
  while (indexed_ < entryCount_) {
    if (!IndexEntry(indexed_)) return false;
    ++indexed_;
  }
  return true;
}

bool ScriptModule::IndexEntry(uint32_t i) const {
  const ModuleEntry* entry = entries_[i];
  if (entry == nullptr) return true;
  // Example: 32 of 64 slots used; the next entry needs 2 * 33 = 66 > 64, so the index becomes 128
  // slots.
  if (2 * (indexUsed_ + 1) > indexMask_ + 1) {
    // Twice the room, and every entry indexed so far placed again in order.
    const uint32_t slots = index_ != nullptr ? (indexMask_ + 1) * 2 : 64;
    auto* grown = static_cast<uint32_t*>(AllocFrom(block_, sizeof(uint32_t) * slots));
    if (grown == nullptr) return false;
    std::memset(grown, 0, sizeof(uint32_t) * slots);
    FreeFrom(block_, index_);
    index_ = grown;
    indexMask_ = slots - 1;
    indexUsed_ = 0;
    // The entries before i fit in half the old room: placing them cannot
    // grow the index again.
    for (uint32_t k = 0; k < i; ++k) IndexEntry(k);
  }
  uint32_t at = HashString(entry->Name()) & indexMask_;
  for (; index_[at] != 0; at = (at + 1) & indexMask_)
    if (std::strcmp(entries_[index_[at] - 1]->Name(), entry->Name()) == 0) return true;  // the first stays
  // Stored as position + 1 so that 0 can mean an empty slot.
  index_[at] = i + 1;
  ++indexUsed_;
  return true;
}

void ScriptModule::DropIndex() const {
  // The slots are kept and cleared, and indexed_ goes back to 0, so IndexEntries places every
  // entry again on the next lookup.
  if (index_ != nullptr) std::memset(index_, 0, sizeof(uint32_t) * (indexMask_ + 1));
  indexed_ = 0;
  indexUsed_ = 0;
}

void ScriptModule::ResolveAddresses() {
  for (uint32_t i = 0; i < entryCount_; ++i) {
    ModuleEntry* entry = entries_[i];
    if (entry != nullptr && entry->Symbol() != nullptr)
      entry->SetAddress(static_cast<uint32_t>(entry->Symbol()->address));
  }
}

void ScriptModule::TakeContents(ScriptModule* staged) {
  char* name = name_;
  name_ = staged->name_;
  staged->name_ = name;
  // Reserve must have made room for n entries before this call, or entries_[i] would run past the
  // array.
  uint32_t n = staged->entryCount_;
  for (uint32_t i = 0; i < n; ++i) {
    ModuleEntry*& mine = entries_[i];
    ModuleEntry*& theirs = staged->entries_[i];
    if (mine == nullptr) {
      mine = theirs;
      theirs = nullptr;
      if (mine != nullptr) mine->SetOwner(this);
    } else if (theirs != nullptr) {
      // The staged module gets this entry's old contents, and they are freed when it is destroyed.
      mine->SwapContents(theirs);
    }
  }
  // Entries from n up stay in entries_ but fall outside the count, so Entry and FindEntry no
  // longer return them.
  entryCount_ = n;
  // The entries carry the new program's names now.
  DropIndex();
}
