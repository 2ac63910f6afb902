#include "script/SymbolTable.h"

#include <new>

#include "script/ScriptArena.h"
#include "script/ScriptSymbol.h"


SymbolTable::~SymbolTable() {
  for (int32_t i = 0; i < index_.Count(); ++i) ScriptSymbol::Destroy(Arena(), Item(i));
}

SymbolTable* SymbolTable::Create(ScriptArena* arena, SymbolTable* parent) {
  if (!arena) return nullptr;
  void* p = arena->Alloc(sizeof(SymbolTable));
  return p ? new (p) SymbolTable(arena, parent) : nullptr;
}

void SymbolTable::Destroy(SymbolTable* table) {
  if (!table) return;
  ScriptArena* arena = table->Arena();
  table->~SymbolTable();
  arena->Free(table, sizeof(SymbolTable));
}

// Names keep 79 characters; a longer name is looked up by the same 79, so a
// long identifier finds the symbol it declared.
ScriptSymbol* SymbolTable::Find(const char* name, bool searchParents) const {
  return name ? Find(ScriptName::Of(name), searchParents) : nullptr;
}

// Inlined into the walks over the scopes: a scope that does not hold the
// name costs a few instructions (see ScriptNameIndex's filter).
[[gnu::always_inline]] inline ScriptSymbol* SymbolTable::FindHere(const char* name, uint32_t length,
                                                                   uint32_t hash) const {
  if (!index_.MayHold(hash)) return nullptr;
  const int32_t i = index_.Find(name, length, hash);
  return i >= 0 ? static_cast<ScriptSymbol*>(index_.Item(i)) : nullptr;
}

ScriptSymbol* SymbolTable::Find(const ScriptName& name, bool searchParents) const {
  const uint32_t length = name.Significant();
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (ScriptSymbol* symbol = scope->FindHere(name.text, length, name.hash)) return symbol;
    if (!searchParents) break;
  }
  return nullptr;
}

bool SymbolTable::Add(ScriptSymbol* symbol) {
  if (!symbol) return false;
  // A symbol from Create carries its name's hash; one named by hand is
  // hashed here.
  const ScriptName name = symbol->HashedName();
  const uint32_t length = name.Significant();
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (scope->FindHere(symbol->name, length, name.hash)) return false;
  }
  if (!index_.Add(symbol, symbol->name, length, name.hash)) return false;
  while (capacity_ < index_.Count()) capacity_ = capacity_ ? capacity_ * 2 : kFirstCapacity;
  return true;
}

const ScriptSymbol* SymbolTable::ParameterCopies() const {
  const int32_t n = index_.Count();
  if (n == 0) return nullptr;
  if (copies_ && copiesCount_ == n) return copies_;
  void* p = Arena()->Alloc(sizeof(ScriptSymbol) * static_cast<size_t>(n));
  if (!p) return nullptr;
  auto* copies = static_cast<ScriptSymbol*>(p);
  for (int32_t i = 0; i < n; ++i) {
    new (&copies[i]) ScriptSymbol();
    copies[i].CopyFrom(*Item(i));
  }
  copies_ = copies;
  copiesCount_ = n;
  return copies;
}
