/*
 * Each slot holds an object and its kind in an array that doubles as needed. A handle combines the
 * slot position with the slot's generation, so Release advances the generation and every older
 * handle to that slot stops resolving. Released slots are reused last in, first out from
 * freeList_, which grows together with slots_.
 */
#include "core/HandleRegistry.h"

#include <cstdlib>

#include "core/Log.h"

// A handle is (generation << 20) | (slot index + 1); the generation takes the
// top 12 bits and never makes a handle 0 because the index part is at least 1.
namespace {
constexpr uint32_t kGenerationMask = 0xFFF;

// For example, slot 0 at generation 3 gives (3 << 20) | 1 = 0x300001.
inline uint32_t MakeHandle(uint32_t index, uint16_t generation) {
  return (static_cast<uint32_t>(generation & kGenerationMask) << HandleRegistry::kIndexBits) | (index + 1);
}
}  // namespace

HandleRegistry::~HandleRegistry() {
  std::free(slots_);
  std::free(freeList_);
}

uint32_t HandleRegistry::Register(void* object, HandleKind kind) {
  if (!object) return 0;
  uint32_t index;
  if (freeCount_ > 0) {
    index = freeList_[--freeCount_];
  } else {
    // Indices stop below kIndexMask so that index + 1 still fits in the low 20 bits.
    if (count_ >= kIndexMask) {
      Log("HandleRegistry: no free handle left\n");
      return 0;
    }
    if (count_ == capacity_) {
      uint32_t grown = capacity_ ? capacity_ * 2 : 256;
      auto* s = static_cast<Slot*>(std::realloc(slots_, grown * sizeof(Slot)));
      auto* f = static_cast<uint32_t*>(std::realloc(freeList_, grown * sizeof(uint32_t)));
      // Each realloc that succeeded is kept, so neither array is lost. capacity_ grows only when
      // both succeed.
      if (s) slots_ = s;
      if (f) freeList_ = f;
      if (!s || !f) return 0;
      capacity_ = grown;
    }
    index = count_++;
    slots_[index].generation = 0;
  }
  slots_[index].object = object;
  slots_[index].kind = kind;
  ++live_;
  return MakeHandle(index, slots_[index].generation);
}

void* HandleRegistry::Resolve(uint32_t handle, HandleKind kind) const {
  uint32_t index = (handle & kIndexMask);
  if (index == 0 || index > count_) return nullptr;
  const Slot& s = slots_[index - 1];
  // A released slot has a null object, which rejects its handles ahead of the generation check.
  if (!s.object || (handle >> kIndexBits) != (s.generation & kGenerationMask)) return nullptr;
  if (kind != HandleKind::Any && s.kind != kind) return nullptr;
  return s.object;
}

HandleKind HandleRegistry::KindOf(uint32_t handle) const {
  return Resolve(handle, HandleKind::Any) ? slots_[(handle & kIndexMask) - 1].kind : HandleKind::Any;
}

bool HandleRegistry::Release(uint32_t handle) {
  if (!Resolve(handle, HandleKind::Any)) return false;
  uint32_t index = (handle & kIndexMask) - 1;
  Slot& s = slots_[index];
  s.object = nullptr;
  // For example, generation 4095 wraps to 0.
  s.generation = static_cast<uint16_t>((s.generation + 1) & kGenerationMask);
  // A slot whose generation wrapped is retired, so no old handle can ever
  // name a new object.
  if (s.generation != 0) freeList_[freeCount_++] = index;
  --live_;
  return true;
}

bool HandleRegistry::ReleaseObject(const void* object) {
  if (!object) return false;
  for (uint32_t i = 0; i < count_; ++i)
    if (slots_[i].object == object) return Release(MakeHandle(i, slots_[i].generation));
  return false;
}

HandleRegistry& Handles() {
  static HandleRegistry registry;
  return registry;
}
