#pragma once
// The names of the open inner scopes of a chain (a function's blocks and its
// parameters: every scope from the innermost open one out to, not
// including, the outermost), gathered in one small open addressed table.
// A name looked up from the innermost scope, as a function body's names
// are, is found there or in the outermost (global) scope: two probes
// instead of a walk over every enclosing scope, whose tests of one scope
// after another a processor cannot foresee. SymbolTable keeps it: names
// enter as their scopes get them and leave as their scopes close.
//
// Since no name may hide another in a chain, a name is normally held once.
// When a scope that is not the innermost gets a name that a scope inside it
// already holds, the name is held twice and the table cannot tell which
// one the innermost scope sees: it is then marked shadowed and not asked
// until the chain is back to its outermost scope.
#include <cstdint>

#include "script/ScriptNameChars.h"
#include "script/ScriptSymbol.h"

class ScriptArena;
class SymbolTable;

class VisibleNames {
public:
  // A new table for the chain of that outermost scope, from the arena; null
  // when its block is full.
  static VisibleNames* Create(ScriptArena* arena, SymbolTable* outermost);
  static void Destroy(VisibleNames* names);

  // The symbol of that name (its significant part and hash); null when none
  // is visible.
  ScriptSymbol* Find(const char* text, uint32_t length, uint32_t hash) const {
    for (uint32_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.symbol == nullptr) return nullptr;
      if (slot.hash == hash && slot.length == length && script_names::SameChars(slot.symbol->name, text, length))
        return slot.symbol;
    }
  }
  // Adds symbol under its name; false when the block is full (the table
  // then is of no more use).
  bool Add(ScriptSymbol* symbol, uint32_t length, uint32_t hash);
  // Takes out that symbol, added under that hash.
  void Remove(const ScriptSymbol* symbol, uint32_t hash);

  // The innermost open scope of the chain and whether the table answers for
  // it (not shadowed, nothing refused for want of room).
  SymbolTable* Innermost() const { return innermost_; }
  SymbolTable* Outermost() const { return outermost_; }
  bool Answers(const SymbolTable* scope) const { return answering_ == scope; }
  void SetInnermost(SymbolTable* scope, bool outermost);
  void MarkShadowed() {
    shadowed_ = true;
    answering_ = nullptr;
  }
  void MarkBroken() {
    broken_ = true;
    answering_ = nullptr;
  }
  bool Broken() const { return broken_; }

private:
  struct Slot {
    ScriptSymbol* symbol;  // null for an empty slot
    uint32_t hash;
    uint32_t length;  // significant length
  };

  VisibleNames(ScriptArena* arena, SymbolTable* outermost) : arena_(arena), outermost_(outermost) {}
  ~VisibleNames();
  bool Grow();

  ScriptArena* arena_;
  SymbolTable* outermost_;
  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
  SymbolTable* innermost_ = nullptr;
  const SymbolTable* answering_ = nullptr;
  bool shadowed_ = false;
  bool broken_ = false;
};
