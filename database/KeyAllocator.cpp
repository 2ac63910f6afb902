/*
 * Records which int32 keys of a table are in use, in a bitmap of 64-bit words plus a summary
 * bitmap with one bit per word that is set while all 64 keys of that word are used. MarkUsed,
 * MarkFree and Rebuild keep both levels in step. SmallestFree skips full words through the summary
 * and starts at freeHint_, which MarkFree lowers and SmallestFree raises. HighestUsedBelow scans
 * words downward. Key 0 is set by Clear, and MarkFree and HighestUsedBelow never treat it as a
 * row.
 */
#include "database/KeyAllocator.h"

KeyAllocator::KeyAllocator(MemoryBlock* block) : bits_(block, 8), full_(block, 8) {
  Clear();
}

void KeyAllocator::Clear() {
  bits_.Release();
  full_.Release();
  freeHint_ = 0;
  // Key 0 is marked here so that SmallestFree never returns it.
  MarkUsed(0);
}

bool KeyAllocator::Reserve(int32_t key) {
  // Example: key 200 lies in word 3, so bits_ grows to 4 words and full_ to (4 + 63) >> 6 = 1
  // word.
  size_t word = static_cast<size_t>(key) >> 6;
  // A key already inside the range needs no growth.
  if (word < bits_.Count()) return true;
  if (!bits_.Grow(word + 1)) return false;
  return full_.Grow((bits_.Count() + 63) >> 6);
}

bool KeyAllocator::MarkUsed(int32_t key) {
  if (key < 0 || !Reserve(key)) return false;
  size_t word = static_cast<size_t>(key) >> 6;
  uint64_t& w = bits_.Quads()[word];
  w |= uint64_t(1) << (key & 63);
  // Only the change that completes a word sets its summary bit.
  if (w == ~uint64_t(0)) full_.Quads()[word >> 6] |= uint64_t(1) << (word & 63);
  return true;
}

bool KeyAllocator::Rebuild(const int32_t* keys, int32_t count, int32_t highest) {
  // The work is done on a fresh allocator, so on failure this one stays as it was. Its
  // constructor's Clear already marks key 0.
  KeyAllocator fresh(bits_.Block());
  if (highest < 0 || !fresh.Reserve(highest)) return false;
  uint64_t* bits = fresh.bits_.Quads();
  for (int32_t i = 0; i < count; ++i) {
    int32_t key = keys[i];
    // Keys of 0 or below are skipped, and key 0 stays marked from Clear.
    if (key > 0) bits[static_cast<uint32_t>(key) >> 6] |= uint64_t(1) << (key & 63);
  }
  uint64_t* full = fresh.full_.Quads();
  for (size_t word = 0; word < fresh.bits_.Count(); ++word)
    if (bits[word] == ~uint64_t(0)) full[word >> 6] |= uint64_t(1) << (word & 63);
  bits_.Swap(fresh.bits_);
  full_.Swap(fresh.full_);
  // A rebuilt set may have free keys anywhere, so the hint restarts at word 0.
  freeHint_ = 0;
  return true;
}

void KeyAllocator::MarkFree(int32_t key) {
  if (key <= 0) return;
  size_t word = static_cast<size_t>(key) >> 6;
  if (word >= bits_.Count()) return;
  bits_.Quads()[word] &= ~(uint64_t(1) << (key & 63));
  // The word now has a free bit, so its summary bit is cleared whether or not it was set.
  full_.Quads()[word >> 6] &= ~(uint64_t(1) << (word & 63));
  if (static_cast<int32_t>(word) < freeHint_) freeHint_ = static_cast<int32_t>(word);
}

bool KeyAllocator::IsUsed(int32_t key) const {
  if (key < 0) return false;
  size_t word = static_cast<size_t>(key) >> 6;
  if (word >= bits_.Count()) return false;
  return (bits_.Quads()[word] >> (key & 63)) & 1;
}

int32_t KeyAllocator::SmallestFree(int32_t limit) const {
  if (limit <= 0) return 0;
  const uint64_t* bits = bits_.Quads();
  const uint64_t* full = full_.Quads();
  size_t words = bits_.Count();
  size_t lastWord = static_cast<size_t>(limit) >> 6;
  // Words before the hint are known to be full; walk the summary from there.
  size_t word = static_cast<size_t>(freeHint_);
  while (word <= lastWord && word < words) {
    size_t group = word >> 6;
    // Summary bits below the current word inside its group are masked off. Example: word 70 is
    // group 1, bit 6.
    uint64_t notFull = ~full[group] & (~uint64_t(0) << (word & 63));
    if (notFull == 0) {
      // All 64 words of this group are full, so the scan jumps to the first word of the next
      // group.
      word = (group + 1) << 6;
      continue;
    }
    word = (group << 6) + static_cast<size_t>(__builtin_ctzll(notFull));
    if (word > lastWord || word >= words) break;
    uint64_t freeBits = ~bits[word];
    int32_t key = static_cast<int32_t>((word << 6) + static_cast<size_t>(__builtin_ctzll(freeBits)));
    // The word found has a free key, and the words before it were full, so later calls start here.
    freeHint_ = static_cast<int32_t>(word);
    // The free key can lie past limit even when its word is within lastWord.
    return key <= limit ? key : 0;
  }
  // Keys beyond the bitmap were never used.
  if (word >= words && (words << 6) <= static_cast<size_t>(limit)) return static_cast<int32_t>(words << 6);
  return 0;
}

int32_t KeyAllocator::HighestUsedBelow(int32_t key) const {
  if (key <= 1) return 0;
  int32_t k = key - 1;
  size_t word = static_cast<size_t>(k) >> 6;
  const uint64_t* bits = bits_.Quads();
  if (word >= bits_.Count()) {
    if (bits_.Count() == 0) return 0;
    word = bits_.Count() - 1;
    // A key beyond the bitmap starts the scan at the last bit of the last word.
    k = static_cast<int32_t>((word << 6) + 63);
  }
  uint64_t w = bits[word];
  int shift = k & 63;
  // Keeps bits 0..shift. Example: key 10 gives k 9 and mask (2 << 9) - 1, which covers bits 0..9.
  // Shift 63 needs the full mask because 2 << 63 would overflow.
  w &= shift == 63 ? ~uint64_t(0) : ((uint64_t(2) << shift) - 1);
  while (true) {
    if (word == 0) w &= ~uint64_t(1);  // key 0 is no row
    // The highest set bit of w is 63 minus its count of leading zeros.
    if (w) return static_cast<int32_t>((word << 6) + 63 - static_cast<size_t>(__builtin_clzll(w)));
    if (word == 0) return 0;
    --word;
    w = bits[word];
  }
}
