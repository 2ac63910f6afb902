/*
 * Builds a chunk container in an in-memory stream, logging the first failure and ignoring later
 * calls. BeginChunk writes a header and a data marker, items follow inside the chunk, and EndChunk
 * pads to four bytes, writes the end marker and patches the size word. Only one top-level chunk is
 * accepted. TakeData hands over the bytes only after that chunk ends with no failure and no
 * deferred region.
 */
#include "core/ChunkBuilder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/ChunkFormat.h"
#include "core/Log.h"

namespace {

constexpr uint8_t kZeros[4] = {0, 0, 0, 0};

}  // namespace

void ChunkBuilder::Start(const std::string& label) {
  // Releasing first lets a builder be reused: earlier chunks, deferred regions and the failure
  // flag are dropped.
  Release();
  label_ = label;
  bytes_.Open("chunks.tmp", 0, FileStream::kMemory, nullptr);
}

void ChunkBuilder::Release() {
  bytes_.Close();
  open_.clear();
  deferred_.clear();
  deferredBytes_ = 0;
  size_ = 0;
  finished_ = false;
  failed_ = false;
}

void ChunkBuilder::Fail(const char* format, ...) {
  if (failed_) return;
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Log("(%s) ChunkWriter: %s\n", label_.c_str(), message);
  failed_ = true;
}

void ChunkBuilder::Append(const void* data, size_t n) {
  // A short write fails the builder.
  if (bytes_.Write(data, 1, n) != n) Fail("no memory to grow the container past %zu bytes", bytes_.DataSize());
}

bool ChunkBuilder::InsideChunk(const char* what) {
  if (failed_) return false;
  if (open_.empty()) {
    Fail("%s outside a chunk", what);
    return false;
  }
  return true;
}

void ChunkBuilder::BeginChunk(uint32_t id, const char* name) {
  if (failed_) return;
  if (open_.empty() && finished_) {
    Fail("a container holds one top-level chunk; chunk %u refused", id);
    return;
  }
  const size_t start = Written();
  const size_t held = bytes_.DataSize();
  const size_t nameLength = name ? std::strlen(name) + 1 : 0;
  if (nameLength > 0xFFFFFFFFu) {
    Fail("chunk name too long");
    return;
  }
  // The size word is filled in when the chunk ends.
  const uint32_t header[6] = {kChunkStartMarker, 0, id, 0, name ? 1u : 0u, static_cast<uint32_t>(nameLength)};
  // Without a name, the name-length word is left out, so the header is 20 bytes instead of 24.
  Append(header, name ? 24 : 20);
  if (name) Append(name, nameLength);
  // For example, a 24-byte header with the name "ab" (3 bytes) reaches 27 bytes, so one zero byte
  // is added.
  Append(kZeros, (4 - (Written() - start) % 4) % 4);
  const uint32_t dataMarker = kChunkDataMarker;
  Append(&dataMarker, 4);
  // held is the stream's byte count at the start marker; it is used to patch the size word later.
  open_.push_back({start, held});
}

void ChunkBuilder::EndChunk() {
  if (failed_) return;
  if (open_.empty()) {
    Fail("EndChunk without an open chunk");
    return;
  }
  const size_t start = open_.back().start;
  const size_t held = open_.back().held;
  open_.pop_back();
  Append(kZeros, (4 - (Written() - start) % 4) % 4);
  const uint32_t endMarker = kChunkEndMarker;
  Append(&endMarker, 4);
  // If the padding or the marker could not be appended, the size word is left at zero.
  if (failed_) return;
  const size_t size = Written() - start;
  if (size > kMaxContainerSize) {
    Fail("chunk of %zu bytes is above the limit of %zu", size, kMaxContainerSize);
    return;
  }
  const uint32_t word = static_cast<uint32_t>(size);
  // The size word sits 4 bytes after the start marker.
  std::memcpy(bytes_.Data() + held + 4, &word, 4);
  if (open_.empty()) {
    size_ = size;
    finished_ = true;
  }
}

void ChunkBuilder::WriteInt(int32_t value) {
  if (!InsideChunk("int item")) return;
  const uint32_t item[2] = {kChunkIntMarker, static_cast<uint32_t>(value)};
  Append(item, 8);
}

void ChunkBuilder::WriteEnd() {
  if (!InsideChunk("end-of-list item")) return;
  const uint32_t word = kChunkListEnd;
  Append(&word, 4);
}

void ChunkBuilder::WriteBytes(const void* source, size_t n) {
  if (n == 0 || !InsideChunk("raw bytes")) return;
  Append(source, n);
}

void ChunkBuilder::Defer(size_t n) {
  if (n == 0 || !InsideChunk("deferred bytes")) return;
  // min keeps the subtraction from wrapping when Written() is already past the limit.
  if (n > kMaxContainerSize - std::min(Written(), kMaxContainerSize)) {
    Fail("%zu more bytes take the container past the limit of %zu", n, kMaxContainerSize);
    return;
  }
  deferred_.push_back({bytes_.DataSize(), n});
  deferredBytes_ += n;
}

// The whole n-byte container is recorded as one deferred region at offset 0, so TakeData returns
// null while that entry stays.
void ChunkBuilder::StartFinished(const std::string& label, size_t n) {
  Start(label);
  deferred_.push_back({0, n});
  deferredBytes_ = n;
  size_ = n;
  finished_ = true;
}

uint8_t* ChunkBuilder::TakeData() {
  if (failed_ || !finished_ || !deferred_.empty()) return nullptr;
  return bytes_.TakeData();
}
