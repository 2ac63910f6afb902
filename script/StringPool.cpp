/*
 * Keeps a pool's texts in two arrays from its MemoryBlock: a char buffer with every text and its
 * terminator back to back, and an offset table whose entry i is where text i starts. Add appends a
 * text and its offset, growing either array by doubling. Empty hands both back to the block and
 * zeroes every counter. Loaded contents come in through Validate, then Adopt.
 */
#include "script/StringPool.h"

#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"

namespace {
// Keeps offsets and sizes within 32 bits with room to spare.
constexpr uint64_t kMaxPoolBytes = 0x40000000u;
constexpr uint64_t kMaxPoolStrings = 0x10000000u;
}  // namespace

StringPool::StringPool(MemoryBlock* block) : block_(block) {}

StringPool::~StringPool() { Empty(); }

void StringPool::Empty() {
  FreeFrom(block_, buffer_);
  FreeFrom(block_, offsets_);
  // The pointers are cleared after freeing, so the destructor's Empty after an explicit one does
  // not hand the same arrays back twice.
  buffer_ = nullptr;
  offsets_ = nullptr;
  bufferCapacity_ = offsetCapacity_ = count_ = used_ = 0;
}

int32_t StringPool::Add(const char* text) {
  if (text == nullptr) text = "";
  uint64_t length = std::strlen(text);
  // need counts the terminator; it is 64-bit so a huge length cannot wrap past the limit check.
  uint64_t need = static_cast<uint64_t>(used_) + length + 1;
  if (need > kMaxPoolBytes || count_ >= kMaxPoolStrings) {
    Log("StringPool: the pool is full (%u strings, %u bytes)\n", count_, used_);
    return -1;
  }
  // This also grows when need equals the capacity, so one spare byte always remains. An empty
  // pool's first text gets 512 bytes, since the do loop doubles the 256 start at least once.
  if (need >= bufferCapacity_) {
    uint64_t capacity = bufferCapacity_ ? bufferCapacity_ : 256;
    do capacity *= 2;
    while (capacity < need);
    auto* grown = static_cast<char*>(ReallocFrom(block_, buffer_, capacity));
    if (grown == nullptr) {
      Log("StringPool: cannot grow the text buffer to %llu bytes\n",
          static_cast<unsigned long long>(capacity));
      return -1;
    }
    // The room past the texts is never read (the pool's bytes are the ones
    // used): it is left as the heap gave it, so that its pages are not
    // brought in before a text reaches them.
    buffer_ = grown;
    bufferCapacity_ = static_cast<uint32_t>(capacity);
  }
  // The offset table grows only when full: 256 entries first, then double.
  if (count_ == offsetCapacity_) {
    uint32_t capacity = offsetCapacity_ ? offsetCapacity_ * 2 : 256;
    auto* grown =
        static_cast<uint32_t*>(ReallocFrom(block_, offsets_, capacity * sizeof(uint32_t)));
    if (grown == nullptr) {
      Log("StringPool: cannot grow the offset table to %u entries\n", capacity);
      return -1;
    }
    offsets_ = grown;
    offsetCapacity_ = capacity;
  }
  // The terminator is copied too, and used_ then becomes the next text's offset.
  std::memcpy(buffer_ + used_, text, length + 1);
  offsets_[count_] = used_;
  used_ += static_cast<uint32_t>(length + 1);
  // The index is the count before the increment, so the first text is 0.
  return static_cast<int32_t>(count_++);
}

const char* StringPool::Validate(const char* buffer, uint32_t bytes, const uint32_t* offsets,
                                 uint32_t count) {
  // An empty table passes whatever buffer comes with it.
  if (count == 0) return nullptr;
  if (bytes == 0 || buffer == nullptr) return "strings without text bytes";
  if (buffer[bytes - 1] != '\0') return "the text bytes do not end with a terminator";
  for (uint32_t i = 0; i < count; ++i)
    if (offsets[i] >= bytes) return "a string offset lies outside the text bytes";
  return nullptr;
}

void StringPool::Adopt(char* buffer, uint32_t bytes, uint32_t* offsets, uint32_t count) {
  // Empty first hands the pool's current arrays back to the block before they are replaced.
  Empty();
  buffer_ = buffer;
  // With capacities equal to sizes, the next Add grows both arrays: need exceeds bytes and count
  // equals the offset capacity.
  bufferCapacity_ = used_ = bytes;
  offsets_ = offsets;
  offsetCapacity_ = count_ = count;
}
