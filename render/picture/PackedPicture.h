#pragma once
// Packed pictures ("btz"): a chunk container, plain or compressed, whose
// first chunk holds the bytes of a TGA file.
#include <cstddef>
#include <cstdint>

#include "core/ChunkReader.h"

class MemoryBlock;

class PackedPicture {
public:
  enum Result { kOk = 0, kMissing = 1, kDamaged = 2 };
  static constexpr uint32_t kChunkId = 1;

  explicit PackedPicture(MemoryBlock* block = nullptr) : reader_(block) {}

  // Opens the file, or size bytes of buffer when one is given (name is then
  // only the label of log lines), and finds the TGA bytes.
  int Open(const char* name, const void* buffer = nullptr, size_t size = 0);
  // The TGA bytes (with the chunk's end padding), valid while this lives.
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  const char* Label() const { return reader_.Label(); }

  // Writes tga (size bytes) as a packed picture file, compressed or not,
  // through a temporary file renamed over the target. False on failure.
  static bool Write(const char* name, const void* tga, size_t size, bool compress);

private:
  ChunkReader reader_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
