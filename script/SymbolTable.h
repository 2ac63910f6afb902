#pragma once
// One scope of the script compiler: the global scope, a function's parameter
// scope, a block, or the member scope of a structure, class, function type
// or message. Scopes chain to their parent; a scope of a few names is
// searched straight through, a larger one through its hash slots (see
// ScriptNameIndex), the full hash and the length compared before the
// characters.
//
// No name may hide another: Add refuses a name that this scope or any scope
// it encloses in already holds. The table owns the symbols it accepted and
// gives them back to the arena with itself.
//
// An outermost scope that gets a scope inside it keeps the names of the
// open inner scopes of that chain in one table (VisibleNames): a lookup
// from the innermost scope, the one a function body's names are looked up
// from, is then a probe there and one in the outermost scope instead of a
// walk. Scopes opened elsewhere (inside a scope that is not the innermost)
// and lookups from a scope other than the innermost walk the chain.
#include <cstddef>
#include <cstdint>

#include "script/ScriptHash.h"
#include "script/ScriptNameIndex.h"

class ScriptArena;
struct ScriptSymbol;
class VisibleNames;

class SymbolTable {
public:
  static constexpr int32_t kFirstCapacity = 10;

  // Symbols and entries come from the arena. parent is null for the global
  // scope and for member scopes.
  // A scope opened inside the innermost open scope of its chain becomes
  // the innermost until it closes.
  SymbolTable(ScriptArena* arena, SymbolTable* parent);
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  // A new table from the arena; null when its block is full. Destroy gives
  // it back.
  static SymbolTable* Create(ScriptArena* arena, SymbolTable* parent);
  static void Destroy(SymbolTable* table);

  // The symbol of exactly that name in this scope, else (searchParents) in
  // the enclosing scopes, nearest first; null when none has it. Names are
  // significant up to 79 characters.
  ScriptSymbol* Find(const char* name, bool searchParents) const;
  // The same for a name already measured and hashed (a token's).
  ScriptSymbol* Find(const ScriptName& name, bool searchParents) const;
  // False when the name is visible already (here or in an enclosing scope)
  // or the block is full; the symbol then stays the caller's. Otherwise the
  // symbol is appended and the table owns it.
  bool Add(ScriptSymbol* symbol);

  int32_t Count() const { return index_.Count(); }
  // The i-th symbol in declaration order; null outside [0, Count()).
  ScriptSymbol* Item(int32_t i) const {
    return (i >= 0 && i < index_.Count()) ? static_cast<ScriptSymbol*>(index_.Item(i)) : nullptr;
  }
  // The room a table of this many items is counted with: 0 while empty,
  // then 10, doubling when full. The size rule of structures counts entries
  // up to it.
  int32_t Capacity() const { return capacity_; }
  SymbolTable* Parent() const { return parent_; }
  ScriptArena* Arena() const { return index_.Arena(); }
  // Gives back the spare room of a table that gets no more items (it still
  // may, at the cost of growing again).
  void Trim() { index_.Trim(); }

  // Copies of the symbols, in order, as a function's or a function
  // pointer's parameters: made once in the arena and shared until the table
  // gets another item. Null when there are none or the block is full.
  const ScriptSymbol* ParameterCopies() const;

private:
  // The symbol of that name (its significant part and hash) in this scope
  // alone.
  ScriptSymbol* FindHere(const char* name, uint32_t length, uint32_t hash) const;
  // The visible names of this chain, made (empty) when an outermost scope
  // gets its first inner scope; null for a scope outside the innermost
  // chain or when the block is full.
  VisibleNames* OpenVisible();
  // Takes this scope's names (and those of any scope still open inside it)
  // out of the visible names as it closes.
  void CloseVisible();

  SymbolTable* parent_;
  VisibleNames* visible_ = nullptr;  // shared by the open scopes of the chain
  ScriptNameIndex index_;
  int32_t capacity_ = 0;
  mutable int32_t copiesCount_ = 0;
  mutable const ScriptSymbol* copies_ = nullptr;
};
