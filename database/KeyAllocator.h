#pragma once
// Which keys of a table are in use, as a bitmap with a summary level, so that
// the smallest free key and the highest used key are found without walking
// every key: a summary bit stands for 64 keys and is set when all of them are
// used. Key 0 never names a row and always counts as used.
#include <cstdint>

#include "database/BlockArray.h"

class KeyAllocator {
public:
  explicit KeyAllocator(MemoryBlock* block = nullptr);

  void Clear();
  // Marks a key used or free; grows for keys beyond the current range.
  bool MarkUsed(int32_t key);
  void MarkFree(int32_t key);
  // Becomes the set of the given keys (those above 0; each at most
  // highest) in one pass; false, changing nothing, when memory runs out.
  bool Rebuild(const int32_t* keys, int32_t count, int32_t highest);
  bool IsUsed(int32_t key) const;
  // The smallest free key in 1..limit, or 0 when all of them are used.
  int32_t SmallestFree(int32_t limit) const;
  // The largest used key below key, or 0 when there is none.
  int32_t HighestUsedBelow(int32_t key) const;

private:
  bool Reserve(int32_t key);
  BlockArray bits_;     // one bit per key: used
  BlockArray full_;     // one bit per word of bits_: all 64 keys used
  mutable int32_t freeHint_ = 0;  // no word before this one holds a free key
};
