#pragma once
// The string constants of a program and its table of source file names:
// texts stored one after the other with their terminators, addressed by
// index through a table of byte offsets.
#include <cstdint>

class MemoryBlock;

class StringPool {
public:
  explicit StringPool(MemoryBlock* block);
  ~StringPool();
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  // Appends a copy of text (null is the empty text); equal texts are not
  // shared. Returns the new string's index, or -1 (with a log line) when the
  // pool cannot grow.
  int32_t Add(const char* text);
  // Text of string i; null for an index outside the pool.
  const char* Get(uint32_t i) const { return i < count_ ? buffer_ + offsets_[i] : nullptr; }

  uint32_t Count() const { return count_; }
  uint32_t BytesUsed() const { return used_; }
  uint32_t BufferCapacity() const { return bufferCapacity_; }
  uint32_t OffsetCapacity() const { return offsetCapacity_; }
  const char* Buffer() const { return buffer_; }
  const uint32_t* Offsets() const { return offsets_; }

  // Frees every string.
  void Empty();
  // Checks loaded contents: every offset lies inside the text bytes and the
  // bytes end with a terminator, so each string ends inside the buffer.
  // Returns null when sound, else what is wrong.
  static const char* Validate(const char* buffer, uint32_t bytes, const uint32_t* offsets,
                              uint32_t count);
  // Takes over loaded contents allocated from this pool's block (already
  // validated); the capacities become the sizes.
  void Adopt(char* buffer, uint32_t bytes, uint32_t* offsets, uint32_t count);

private:
  MemoryBlock* block_;
  uint32_t offsetCapacity_ = 0;
  uint32_t count_ = 0;
  uint32_t* offsets_ = nullptr;
  char* buffer_ = nullptr;
  uint32_t bufferCapacity_ = 0;
  uint32_t used_ = 0;
};
