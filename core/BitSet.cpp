/*
 * Allocates zeroed occupancy words from the block or the heap and finds the lowest clear bit.
 */
#include "core/BitSet.h"

#include <cstring>

#include "core/BlockMemory.h"

BitSet::BitSet(MemoryBlock* block, int32_t bitCount) : block_(block) {
  if (bitCount < 0) bitCount = 0;
  // There is always one spare word: 32 bits take 2 words, or 8 bytes.
  size_t bytes = sizeof(uint32_t) * (static_cast<size_t>(bitCount) / 32 + 1);
  words_ = static_cast<uint32_t*>(AllocFrom(block_, bytes));
  if (!words_) return;
  bitCount_ = bitCount;
  std::memset(words_, 0, bytes);
}

BitSet::~BitSet() { FreeFrom(block_, words_); }

int32_t BitSet::FindClear() const {
  for (int32_t w = 0; w < WordCount(); ++w) {
    if (words_[w] == 0xFFFFFFFFu) continue;
    for (int32_t b = 0; b < 32; ++b) {
      int32_t i = w * 32 + b;
      // Bits past bitCount_ in the last word are never reported as clear.
      if (i >= bitCount_) return -1;
      if (!(words_[w] >> b & 1u)) return i;
    }
  }
  return -1;
}
