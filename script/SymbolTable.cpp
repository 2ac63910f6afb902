#include "script/SymbolTable.h"

#include <cstring>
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

// Inlined into the walks over the scopes: a scope that does not hold the
// name costs a few instructions (see ScriptNameIndex's filter).
[[gnu::always_inline]] inline ScriptSymbol* SymbolTable::FindHere(const char* name, size_t length,
                                                                   uint32_t hash) const {
  uint32_t at = index_.Start(hash);
  for (int32_t i; (i = index_.Next(hash, at)) >= 0;) {
    auto* symbol = static_cast<ScriptSymbol*>(index_.Item(i));
    if (ScriptArena::SameName(symbol->name, name, length)) return symbol;
  }
  return nullptr;
}

// Names keep 79 characters; a longer name is looked up by the same 79, so a
// long identifier finds the symbol it declared.
ScriptSymbol* SymbolTable::Find(const char* name, bool searchParents) const {
  return name ? Find(ScriptName::Of(name), searchParents) : nullptr;
}

ScriptSymbol* SymbolTable::Find(const ScriptName& name, bool searchParents) const {
  const size_t length = name.Significant();
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (scope->index_.MayHold(name.hash)) {
      if (ScriptSymbol* symbol = scope->FindHere(name.text, length, name.hash)) return symbol;
    }
    if (!searchParents) break;
  }
  return nullptr;
}

bool SymbolTable::Add(ScriptSymbol* symbol) {
  if (!symbol) return false;
  // A symbol from Create carries its name's hash; one named by hand is
  // hashed here.
  const ScriptName name = symbol->nameLength != ScriptSymbol::kNameUnhashed
                              ? ScriptName{symbol->name, symbol->nameLength, symbol->nameHash}
                              : ScriptName::Of(symbol->name);
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (scope->index_.MayHold(name.hash) && scope->FindHere(symbol->name, name.Significant(), name.hash))
      return false;
  }
  if (!index_.Add(symbol, name.hash)) return false;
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
