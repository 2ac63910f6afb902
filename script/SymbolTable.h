#pragma once
// One scope of the script compiler: the global scope, a function's parameter
// scope, a block, or the member scope of a structure, class, function type
// or message. Scopes chain to their parent; names are hashed (256 buckets,
// more for a large scope) with a 16-bit check value in front of the string
// compare.
//
// No name may hide another: Add refuses a name that this scope or any scope
// it encloses in already holds. The table owns the symbols it accepted and
// destroys them with itself.
#include <cstdint>

#include "script/ScriptHash.h"
#include "script/ScriptNameIndex.h"

class MemoryBlock;
struct ScriptSymbol;

class SymbolTable {
public:
  static constexpr int32_t kFirstCapacity = 10;

  // Symbols, the item array and the hash entries come from block (the system
  // heap without one). parent is null for the global scope and for member
  // scopes.
  SymbolTable(MemoryBlock* block, SymbolTable* parent);
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  // A new table from block; null when the block is full. Destroy frees it.
  static SymbolTable* Create(MemoryBlock* block, SymbolTable* parent);
  static void Destroy(SymbolTable* table);

  // The symbol of exactly that name in this scope, else (searchParents) in
  // the enclosing scopes, nearest first; null when none has it.
  ScriptSymbol* Find(const char* name, bool searchParents) const;
  // The same for a name already measured and hashed (a token's).
  ScriptSymbol* Find(const ScriptName& name, bool searchParents) const;
  // False when the name is visible already (here or in an enclosing scope)
  // or the block is full; the symbol then stays the caller's. Otherwise the
  // symbol is appended and the table owns it.
  bool Add(ScriptSymbol* symbol);

  int32_t Count() const { return count_; }
  // The i-th symbol in declaration order; null outside [0, Count()).
  ScriptSymbol* Item(int32_t i) const { return (i >= 0 && i < count_) ? items_[i] : nullptr; }
  // Room of the item array: 0 while empty, then 10, doubling when full. The
  // size rule of structures counts entries up to it.
  int32_t Capacity() const { return capacity_; }
  SymbolTable* Parent() const { return parent_; }
  MemoryBlock* Block() const { return block_; }

private:
  ScriptSymbol* FindHere(const char* name, uint32_t hash) const;
  bool Grow();

  MemoryBlock* block_;
  SymbolTable* parent_;
  ScriptSymbol** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  ScriptNameIndex index_;
};
