#include "script/SymbolTable.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "script/ScriptHash.h"
#include "script/ScriptSymbol.h"

namespace {

// Symbol names keep 79 characters; a longer name is looked up by the same
// 79, so a long identifier finds the symbol it declared.
const char* SignificantName(const ScriptName& name, char (&cut)[kScriptSymbolNameSize]) {
  if (name.length < kScriptSymbolNameSize) return name.text;
  std::memcpy(cut, name.text, kScriptSymbolNameSize - 1);
  cut[kScriptSymbolNameSize - 1] = 0;
  return cut;
}

}  // namespace

SymbolTable::SymbolTable(MemoryBlock* block, SymbolTable* parent)
    : block_(block), parent_(parent), index_(block) {}

SymbolTable::~SymbolTable() {
  for (int32_t i = 0; i < count_; ++i) ScriptSymbol::Destroy(items_[i]);
  FreeFrom(block_, items_);
}

SymbolTable* SymbolTable::Create(MemoryBlock* block, SymbolTable* parent) {
  void* p = AllocFrom(block, sizeof(SymbolTable));
  return p ? new (p) SymbolTable(block, parent) : nullptr;
}

void SymbolTable::Destroy(SymbolTable* table) {
  if (!table) return;
  MemoryBlock* block = table->block_;
  table->~SymbolTable();
  FreeFrom(block, table);
}

ScriptSymbol* SymbolTable::FindHere(const char* name, uint32_t hash) const {
  const uint16_t check = ScriptNameIndex::CheckOf(hash);
  for (int32_t i = index_.First(hash); i >= 0; i = index_.Next(i)) {
    if (index_.Check(i) != check || i >= count_) continue;
    ScriptSymbol* symbol = items_[i];
    if (symbol && std::strcmp(symbol->name, name) == 0) return symbol;
  }
  return nullptr;
}

ScriptSymbol* SymbolTable::Find(const char* name, bool searchParents) const {
  return name ? Find(ScriptName::Of(name), searchParents) : nullptr;
}

ScriptSymbol* SymbolTable::Find(const ScriptName& name, bool searchParents) const {
  static_assert(ScriptName::kSignificantLength == kScriptSymbolNameSize - 1);
  char cut[kScriptSymbolNameSize];
  const char* text = SignificantName(name, cut);
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (ScriptSymbol* symbol = scope->FindHere(text, name.hash)) return symbol;
    if (!searchParents) break;
  }
  return nullptr;
}

bool SymbolTable::Grow() {
  const int32_t capacity = capacity_ ? capacity_ * 2 : kFirstCapacity;
  auto* items = static_cast<ScriptSymbol**>(ReallocFrom(block_, items_, sizeof(ScriptSymbol*) * capacity));
  if (!items) return false;
  items_ = items;
  std::memset(items_ + capacity_, 0, sizeof(ScriptSymbol*) * (capacity - capacity_));
  capacity_ = capacity;
  return true;
}

bool SymbolTable::Add(ScriptSymbol* symbol) {
  if (!symbol) return false;
  const uint32_t hash = HashString(symbol->name);
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (scope->FindHere(symbol->name, hash)) return false;
  }
  if (count_ == capacity_ && !Grow()) return false;
  if (!index_.Add(hash)) return false;
  items_[count_++] = symbol;
  return true;
}
