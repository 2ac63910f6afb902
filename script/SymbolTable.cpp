#include "script/SymbolTable.h"

#include <cstring>
#include <new>

#include "script/ScriptArena.h"
#include "script/ScriptHash.h"
#include "script/ScriptSymbol.h"

namespace {

// Symbol names keep 79 characters; a longer name is looked up by the same
// 79, so a long identifier finds the symbol it declared.
const char* SignificantName(const char* name, char (&cut)[ScriptArena::kMaxName + 1]) {
  const size_t n = strnlen(name, ScriptArena::kMaxName + 1);
  if (n <= ScriptArena::kMaxName) return name;
  std::memcpy(cut, name, ScriptArena::kMaxName);
  cut[ScriptArena::kMaxName] = 0;
  return cut;
}

}  // namespace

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

ScriptSymbol* SymbolTable::FindHere(const char* name, uint32_t hash) const {
  for (int32_t i = index_.First(hash); i >= 0; i = index_.Next(i)) {
    if (index_.Hash(i) != hash) continue;
    auto* symbol = static_cast<ScriptSymbol*>(index_.Item(i));
    if (std::strcmp(symbol->name, name) == 0) return symbol;
  }
  return nullptr;
}

ScriptSymbol* SymbolTable::Find(const char* name, bool searchParents) const {
  if (!name) return nullptr;
  char cut[ScriptArena::kMaxName + 1];
  name = SignificantName(name, cut);
  const uint32_t hash = HashString(name);
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (ScriptSymbol* symbol = scope->FindHere(name, hash)) return symbol;
    if (!searchParents) break;
  }
  return nullptr;
}

bool SymbolTable::Add(ScriptSymbol* symbol) {
  if (!symbol) return false;
  char cut[ScriptArena::kMaxName + 1];
  const char* name = SignificantName(symbol->name, cut);
  const uint32_t hash = HashString(name);
  for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
    if (scope->FindHere(name, hash)) return false;
  }
  if (!index_.Add(symbol, hash)) return false;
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
