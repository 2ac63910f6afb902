/*
 * Fixed-count slot bookkeeping, one bit per slot; Resize clears every bit.
 */
#include "render/gl/SlotMap.h"

#include <bit>

void SlotMap::Resize(int32_t capacity) {
  capacity_ = capacity < 0 ? 0 : capacity;
  bits_.assign(size_t(capacity_ + 31) / 32, 0);
}

int32_t SlotMap::Take() {
  for (size_t word = 0; word < bits_.size(); ++word) {
    if (bits_[word] == 0xFFFFFFFFu) continue;
    const int bit = std::countr_one(bits_[word]);
    const int32_t slot = int32_t(word * 32) + bit;
    // Bits past capacity in the last word are never set, so finding one means every real slot is
    // used. Example: capacity 40 with all slots used gives slot 40, and -1 is returned.
    if (slot >= capacity_) return -1;
    bits_[word] |= 1u << bit;
    return slot;
  }
  return -1;
}

void SlotMap::Free(int32_t slot) {
  if (slot < 0 || slot >= capacity_) return;
  bits_[size_t(slot) / 32] &= ~(1u << (slot % 32));
}

bool SlotMap::Used(int32_t slot) const {
  return slot >= 0 && slot < capacity_ && (bits_[size_t(slot) / 32] >> (slot % 32)) & 1u;
}

int32_t SlotMap::UsedCount() const {
  int32_t n = 0;
  for (uint32_t w : bits_) n += std::popcount(w);
  return n;
}
