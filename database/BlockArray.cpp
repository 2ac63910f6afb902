/*
 * Keeps a pointer, an element size and a count together; Grow, Reset and the text helpers all end
 * in Resize. Resize takes fresh storage zeroed from the block and clears the grown tail of
 * reallocated storage itself. When it refuses or fails, it leaves the data and count untouched.
 */
#include "database/BlockArray.h"

#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/BlockMemory.h"


// Releases through the old block before switching, so storage is given back to the block it came
// from; an element size of 0 becomes 1.
void BlockArray::Init(MemoryBlock* block, uint32_t elementSize) {
  Release();
  block_ = block;
  elementSize_ = elementSize ? elementSize : 1;
}

bool BlockArray::Resize(size_t count) {
  if (count == count_) return true;
  if (count == 0) {
    Release();
    return true;
  }
  // Counts whose byte size would pass half of SIZE_MAX are refused, so count * elementSize_ below
  // cannot overflow.
  if (count > SIZE_MAX / elementSize_ / 2) {
    Log("Database: refused an array of %zu elements\n", count);
    return false;
  }
  // A fresh array comes zeroed from the allocator (large ones as untouched
  // pages), so only a grown one is cleared here.
  const bool fresh = data_ == nullptr;
  void* p = fresh ? AllocZeroedFrom(block_, count * elementSize_)
                  : ReallocFrom(block_, data_, count * elementSize_);
  if (!p) {
    Log("Database: out of memory for %zu bytes\n", count * elementSize_);
    return false;
  }
  data_ = p;
  if (!fresh && count > count_)
    std::memset(static_cast<char*>(data_) + count_ * elementSize_, 0, (count - count_) * elementSize_);
  count_ = count;
  return true;
}

bool BlockArray::Grow(size_t minCount) {
  if (minCount <= count_) return true;
  size_t n = count_;
  while (n < minCount) n = n < 16 ? 32 : n * 2;
  return Resize(n);
}

bool BlockArray::Reset(size_t count) {
  // Releasing first sends Resize down its fresh, zeroed path instead of copying the old contents.
  Release();
  return Resize(count);
}

void BlockArray::Release() {
  FreeFrom(block_, data_);
  data_ = nullptr;
  count_ = 0;
}

void BlockArray::Zero(size_t first, size_t count) {
  if (first >= count_) return;
  if (count > count_ - first) count = count_ - first;
  std::memset(static_cast<char*>(data_) + first * elementSize_, 0, count * elementSize_);
}

void BlockArray::Swap(BlockArray& other) {
  MemoryBlock* b = block_;
  uint32_t e = elementSize_;
  void* d = data_;
  size_t c = count_;
  block_ = other.block_;
  elementSize_ = other.elementSize_;
  data_ = other.data_;
  count_ = other.count_;
  other.block_ = b;
  other.elementSize_ = e;
  other.data_ = d;
  other.count_ = c;
}

// One more than the length, rounded up to 7 modulo 8: length 5 gives 7, and length 7 gives 15.
static size_t TextAllocSize(size_t length) { return (length + 1) | 7; }

bool ReallocText(BlockArray& buffer, const char* text) {
  if (!text) return true;
  size_t need = TextAllocSize(std::strlen(text));
  // Reads the current text with strlen, so a non-empty buffer must already hold a terminated text;
  // when either figure is too small the buffer is resized to exactly the new figure, which can
  // also shrink it.
  size_t have = buffer.Count() ? TextAllocSize(std::strlen(buffer.Chars())) : 0;
  if (need <= have && need <= buffer.Count()) return true;
  return buffer.Resize(need);
}

bool StoreText(BlockArray& buffer, const char* text) {
  if (!text) text = "";
  if (!ReallocText(buffer, text)) return false;
  std::memmove(buffer.Chars(), text, std::strlen(text) + 1);
  return true;
}
