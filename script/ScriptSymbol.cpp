#include "script/ScriptSymbol.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "script/SymbolTable.h"

ScriptSymbol* ScriptSymbol::Create(MemoryBlock* block, const char* name) {
  void* p = AllocFrom(block, sizeof(ScriptSymbol));
  if (!p) return nullptr;
  ScriptSymbol* symbol = new (p) ScriptSymbol();
  symbol->block = block;
  symbol->SetName(name);
  return symbol;
}

void ScriptSymbol::Destroy(ScriptSymbol* symbol) {
  if (!symbol) return;
  MemoryBlock* block = symbol->block;
  symbol->ReleaseMembers();
  symbol->~ScriptSymbol();
  FreeFrom(block, symbol);
}

void ScriptSymbol::SetName(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n >= sizeof name) n = sizeof name - 1;
  std::memcpy(name, text, n);
  name[n] = 0;
}

void ScriptSymbol::ReleaseMembers() {
  if (members) {
    for (int32_t i = 0; i < memberCount; ++i) members[i].ReleaseMembers();
    FreeFrom(block, members);
  }
  members = nullptr;
  memberCount = 0;
}

// Builds the new copies before freeing the old ones, so a source inside the
// old array stays readable while it is copied.
bool ScriptSymbol::CopyMembers(const SymbolTable* table, const ScriptSymbol* array, int32_t n) {
  ScriptSymbol* copies = nullptr;
  if (n > 0) {
    void* p = AllocFrom(block, sizeof(ScriptSymbol) * static_cast<size_t>(n));
    if (!p) return false;
    copies = static_cast<ScriptSymbol*>(p);
    for (int32_t i = 0; i < n; ++i) {
      new (&copies[i]) ScriptSymbol();
      copies[i].block = block;
      copies[i].SetName("NoName");
    }
    for (int32_t i = 0; i < n; ++i) {
      const ScriptSymbol* from = table ? table->Item(i) : &array[i];
      if (from && !copies[i].CopyFrom(*from)) {
        for (int32_t j = 0; j < n; ++j) copies[j].ReleaseMembers();
        FreeFrom(block, copies);
        return false;
      }
    }
  }
  ReleaseMembers();
  members = copies;
  memberCount = n > 0 ? n : 0;
  return true;
}

bool ScriptSymbol::CopyParameters(const SymbolTable& table) {
  count = table.Count();
  return CopyMembers(&table, nullptr, count);
}

bool ScriptSymbol::CopyFrom(const ScriptSymbol& other) {
  if (&other == this) return true;
  std::memcpy(name, other.name, sizeof name);
  name[sizeof name - 1] = 0;
  address = other.address;
  typeId = other.typeId;
  kind = other.kind;
  frameSize = other.frameSize;
  count = other.count;
  byReference = other.byReference;
  return CopyMembers(nullptr, other.members, other.members ? other.memberCount : 0);
}
