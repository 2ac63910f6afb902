#include "script/SymbolTable.h"

#include <new>

#include "script/ScriptArena.h"
#include "script/ScriptSymbol.h"
#include "script/VisibleNames.h"


SymbolTable::SymbolTable(ScriptArena* arena, SymbolTable* parent) : parent_(parent), index_(arena) {
  if (!parent) return;
  VisibleNames* visible = parent->OpenVisible();
  if (visible == nullptr || visible->Innermost() != parent) return;
  visible_ = visible;
  visible->SetInnermost(this, false);
}

VisibleNames* SymbolTable::OpenVisible() {
  if (visible_ != nullptr || parent_ != nullptr) return visible_;
  VisibleNames* visible = VisibleNames::Create(Arena(), this);
  if (visible == nullptr) return nullptr;
  visible->SetInnermost(this, true);
  visible_ = visible;
  return visible;
}

void SymbolTable::CloseVisible() {
  VisibleNames* visible = visible_;
  if (parent_ == nullptr) {
    for (SymbolTable* scope = visible->Innermost(); scope != this; scope = scope->parent_) scope->visible_ = nullptr;
    VisibleNames::Destroy(visible);
    visible_ = nullptr;
    return;
  }
  // A scope closed before the scopes inside it closes them too, as far as
  // the visible names go: they walk their chain from then on.
  for (SymbolTable* scope = visible->Innermost();; scope = scope->parent_) {
    if (!visible->Broken()) {
      for (int32_t i = 0; i < scope->index_.Count(); ++i) visible->Remove(scope->Item(i), scope->index_.HashOf(i));
    }
    scope->visible_ = nullptr;
    if (scope == this) break;
  }
  visible->SetInnermost(parent_, parent_->parent_ == nullptr);
}

SymbolTable::~SymbolTable() {
  if (visible_) CloseVisible();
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
  if (searchParents && visible_ != nullptr && visible_->Answers(this)) {
    if (ScriptSymbol* symbol = visible_->Find(name.text, length, name.hash)) return symbol;
    return visible_->Outermost()->FindHere(name.text, length, name.hash);
  }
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
  if (visible_ != nullptr && visible_->Answers(this)) {
    if (visible_->Find(symbol->name, length, name.hash) ||
        visible_->Outermost()->FindHere(symbol->name, length, name.hash))
      return false;
  } else {
    for (const SymbolTable* scope = this; scope; scope = scope->parent_) {
      if (scope->FindHere(symbol->name, length, name.hash)) return false;
    }
  }
  if (!index_.Add(symbol, symbol->name, length, name.hash)) return false;
  while (capacity_ < index_.Count()) capacity_ = capacity_ ? capacity_ * 2 : kFirstCapacity;
  // The outermost scope's names are looked up in its own index, after the
  // inner scopes' names: one it gets that an inner scope holds stays hidden
  // from the innermost scope, as in the walk.
  if (parent_ != nullptr && visible_ != nullptr && !visible_->Broken()) {
    // A scope outside the innermost one may get a name that a scope inside
    // it holds: the innermost one then sees two.
    if (visible_->Innermost() != this && visible_->Find(symbol->name, length, name.hash)) visible_->MarkShadowed();
    if (!visible_->Add(symbol, length, name.hash)) visible_->MarkBroken();
  }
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
