#include "script/VisibleNames.h"

#include <cstring>
#include <new>

#include "script/ScriptArena.h"

namespace {
// Room for a function of 32 parameters and locals before it grows.
constexpr uint32_t kFirstSlots = 64;
}  // namespace

VisibleNames* VisibleNames::Create(ScriptArena* arena, SymbolTable* outermost) {
  void* p = arena->Alloc(sizeof(VisibleNames));
  if (!p) return nullptr;
  auto* names = new (p) VisibleNames(arena, outermost);
  if (!names->Grow()) {
    Destroy(names);
    return nullptr;
  }
  return names;
}

void VisibleNames::Destroy(VisibleNames* names) {
  if (!names) return;
  ScriptArena* arena = names->arena_;
  names->~VisibleNames();
  arena->Free(names, sizeof(VisibleNames));
}

VisibleNames::~VisibleNames() {
  if (slots_) arena_->Free(slots_, sizeof(Slot) * (mask_ + 1));
}

// Twice the slots (kFirstSlots at first), every name placed anew.
bool VisibleNames::Grow() {
  const uint32_t size = slots_ ? (mask_ + 1) * 2 : kFirstSlots;
  auto* fresh = static_cast<Slot*>(arena_->Alloc(sizeof(Slot) * size));
  if (!fresh) return false;
  std::memset(fresh, 0, sizeof(Slot) * size);
  Slot* old = slots_;
  const uint32_t oldSize = old ? mask_ + 1 : 0;
  slots_ = fresh;
  mask_ = size - 1;
  for (uint32_t i = 0; i < oldSize; ++i) {
    if (old[i].symbol == nullptr) continue;
    uint32_t at = old[i].hash & mask_;
    while (slots_[at].symbol != nullptr) at = (at + 1) & mask_;
    slots_[at] = old[i];
  }
  if (old) arena_->Free(old, sizeof(Slot) * oldSize);
  return true;
}

bool VisibleNames::Add(ScriptSymbol* symbol, uint32_t length, uint32_t hash) {
  // At most half the slots are taken: a walk always meets an empty one.
  if (2 * (count_ + 1) > mask_ + 1 && !Grow()) return false;
  uint32_t at = hash & mask_;
  while (slots_[at].symbol != nullptr) at = (at + 1) & mask_;
  slots_[at] = {symbol, hash, length};
  ++count_;
  return true;
}

// The slot is emptied and the names after it in its run move back where a
// walk from their own slot still meets them (no tombstones: the names of
// every function body come and go).
void VisibleNames::Remove(const ScriptSymbol* symbol, uint32_t hash) {
  uint32_t hole = hash & mask_;
  while (slots_[hole].symbol != symbol) {
    if (slots_[hole].symbol == nullptr) return;
    hole = (hole + 1) & mask_;
  }
  for (uint32_t at = (hole + 1) & mask_; slots_[at].symbol != nullptr; at = (at + 1) & mask_) {
    const uint32_t home = slots_[at].hash & mask_;
    // The name at `at` stays when its own slot lies after the hole, up to
    // `at` (cyclically).
    const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
    if (stays) continue;
    slots_[hole] = slots_[at];
    hole = at;
  }
  slots_[hole] = {nullptr, 0, 0};
  --count_;
}

void VisibleNames::SetInnermost(SymbolTable* scope, bool outermost) {
  innermost_ = scope;
  // Back at the outermost scope, only its own names are left: none twice.
  if (outermost) shadowed_ = false;
  answering_ = shadowed_ || broken_ ? nullptr : scope;
}
