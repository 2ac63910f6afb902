#pragma once
// Slot-occupancy bits for the renderer's pools and the menu engine. Bit i is
// the bit 1 << (i % 32) of word i / 32; there are bitCount / 32 + 1 words,
// all zero at construction. Users may work on the words directly (a pool
// skips words equal to 0xFFFFFFFF to find a free slot).
#include <cstdint>

class MemoryBlock;

class BitSet {
public:
  BitSet(MemoryBlock* block, int32_t bitCount);
  virtual ~BitSet();
  BitSet(const BitSet&) = delete;
  BitSet& operator=(const BitSet&) = delete;

  int32_t WordCount() const { return words_ ? bitCount_ / 32 + 1 : 0; }
  uint32_t* Words() { return words_; }
  const uint32_t* Words() const { return words_; }

  // Bits outside the words are ignored (Test gives false).
  void Set(int32_t i) {
    if (InRange(i)) words_[i / 32] |= 1u << (i % 32);
  }
  void Clear(int32_t i) {
    if (InRange(i)) words_[i / 32] &= ~(1u << (i % 32));
  }
  bool Test(int32_t i) const { return InRange(i) && (words_[i / 32] >> (i % 32) & 1u) != 0; }
  // The lowest clear bit below BitCount(), or -1 when every bit is set.
  int32_t FindClear() const;

private:
  bool InRange(int32_t i) const { return words_ && i >= 0 && i / 32 < WordCount(); }

  MemoryBlock* block_;
  int32_t bitCount_ = 0;
  uint32_t* words_ = nullptr;
};
