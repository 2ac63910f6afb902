#pragma once
// A growable array of fixed-size elements whose storage comes from a
// MemoryBlock (or from the system heap when no block is given). Every
// element that the array gains is zero-filled, so fresh rows, maps and blob
// tails always read as zeros. Allocation failures are logged and reported to
// the caller; the array then keeps its old contents.
#include <cstddef>
#include <cstdint>

class MemoryBlock;

class BlockArray {
public:
  BlockArray() = default;
  BlockArray(MemoryBlock* block, uint32_t elementSize) : block_(block), elementSize_(elementSize) {}
  ~BlockArray() { Release(); }
  BlockArray(const BlockArray&) = delete;
  BlockArray& operator=(const BlockArray&) = delete;

  void Init(MemoryBlock* block, uint32_t elementSize);

  // Exactly count elements; contents up to the smaller size are kept, new
  // elements are zero. Fails (false) for counts whose byte size overflows.
  bool Resize(size_t count);
  // The `GrowArray` rule: the count doubles (at least 32) until it reaches
  // minCount. Does nothing when the array is already big enough.
  bool Grow(size_t minCount);
  // Zero-filled storage of count elements, old contents dropped.
  bool Reset(size_t count);
  void Release();
  void Zero(size_t first, size_t count);
  // Gives up the storage of both arrays to each other.
  void Swap(BlockArray& other);

  size_t Count() const { return count_; }
  MemoryBlock* Block() const { return block_; }
  void* Data() { return data_; }
  const void* Data() const { return data_; }
  int32_t* Ints() { return static_cast<int32_t*>(data_); }
  const int32_t* Ints() const { return static_cast<const int32_t*>(data_); }
  uint32_t* Words() { return static_cast<uint32_t*>(data_); }
  const uint32_t* Words() const { return static_cast<const uint32_t*>(data_); }
  float* Floats() { return static_cast<float*>(data_); }
  const float* Floats() const { return static_cast<const float*>(data_); }
  char* Chars() { return static_cast<char*>(data_); }
  const char* Chars() const { return static_cast<const char*>(data_); }
  uint8_t* Bytes() { return static_cast<uint8_t*>(data_); }
  const uint8_t* Bytes() const { return static_cast<const uint8_t*>(data_); }
  uint64_t* Quads() { return static_cast<uint64_t*>(data_); }
  const uint64_t* Quads() const { return static_cast<const uint64_t*>(data_); }

private:
  MemoryBlock* block_ = nullptr;
  uint32_t elementSize_ = 1;
  void* data_ = nullptr;
  size_t count_ = 0;
};

// `ReallocText`: makes buffer (a byte array) able to hold text. The buffer's
// size is (length + 1) | 7 and it is only reallocated when that figure for
// the new text exceeds the current size. A missing text changes nothing. The
// caller copies the text in.
bool ReallocText(BlockArray& buffer, const char* text);
// Stores a copy of text in buffer through ReallocText; a missing text stores "".
bool StoreText(BlockArray& buffer, const char* text);
// The text held in a byte array filled by StoreText, "" when it holds none.
inline const char* TextOf(const BlockArray& buffer) {
  return buffer.Count() ? buffer.Chars() : "";
}
