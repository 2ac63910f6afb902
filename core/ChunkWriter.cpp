#include "core/ChunkWriter.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/ChunkFormat.h"
#include "core/Log.h"
#include "core/ZlibStreams.h"
#include "platform/PathResolver.h"

namespace {

constexpr uint8_t kZeros[4] = {0, 0, 0, 0};

}  // namespace

ChunkWriter::ChunkWriter(MemoryBlock* block)
    : block_(block), collect_(block), target_(block) {}

ChunkWriter::~ChunkWriter() {
  if (isOpen_) Close();
}

void ChunkWriter::Fail(const char* format, ...) {
  if (failed_) return;
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Log("(%s) ChunkWriter: %s\n", label_.c_str(), message);
  failed_ = true;
}

int ChunkWriter::Open(const char* name, int compress, int inMemory) {
  if (isOpen_) Close();
  label_ = name ? name : "";
  compress_ = compress != 0;
  inMemory_ = inMemory != 0;
  compressed_ = false;
  topLevelDone_ = false;
  failed_ = false;
  size_ = 0;
  open_.clear();
  if (!inMemory_) {
    // Write beside the target and rename over it when everything is there.
    if (!file_.Create(platform::ResolvePath(label_.c_str()))) return 1;
  }
  collect_.Open("compress.tmp", 0, FileStream::kMemory, nullptr);
  if (compress_ && inMemory_) target_.Open(label_.c_str(), 0, FileStream::kMemory, nullptr);
  isOpen_ = true;
  return 0;
}

void ChunkWriter::Append(const void* data, size_t n) {
  if (collect_.Write(data, 1, n) != n) Fail("no memory to grow the container past %zu bytes",
                                            collect_.DataSize());
}

void ChunkWriter::BeginChunk(uint32_t id, const char* name) {
  if (failed_ || !isOpen_) return;
  if (open_.empty() && topLevelDone_) {
    Fail("a container holds one top-level chunk; chunk %u refused", id);
    return;
  }
  const size_t start = collect_.DataSize();
  size_t nameLength = name ? std::strlen(name) + 1 : 0;
  if (nameLength > 0xFFFFFFFFu) {
    Fail("chunk name too long");
    return;
  }
  uint32_t header[6] = {kChunkStartMarker, 0, id, 0, name ? 1u : 0u,
                        static_cast<uint32_t>(nameLength)};
  Append(header, name ? 24 : 20);
  if (name) Append(name, nameLength);
  Append(kZeros, (4 - (collect_.DataSize() - start) % 4) % 4);
  uint32_t dataMarker = kChunkDataMarker;
  Append(&dataMarker, 4);
  open_.push_back(start);
}

void ChunkWriter::EndChunk() {
  if (failed_ || !isOpen_) return;
  if (open_.empty()) {
    Fail("EndChunk without an open chunk");
    return;
  }
  const size_t start = open_.back();
  open_.pop_back();
  Append(kZeros, (4 - (collect_.DataSize() - start) % 4) % 4);
  uint32_t endMarker = kChunkEndMarker;
  Append(&endMarker, 4);
  if (failed_) return;
  const size_t size = collect_.DataSize() - start;
  if (size > kMaxContainerSize) {
    Fail("chunk of %zu bytes is above the limit of %zu", size, kMaxContainerSize);
    return;
  }
  uint32_t word = static_cast<uint32_t>(size);
  std::memcpy(collect_.Data() + start + 4, &word, 4);
  if (open_.empty()) {
    size_ = size;
    topLevelDone_ = true;
  }
}

void ChunkWriter::WriteInt(int32_t value) {
  if (failed_ || !isOpen_) return;
  if (open_.empty()) {
    Fail("int item outside a chunk");
    return;
  }
  uint32_t item[2] = {kChunkIntMarker, static_cast<uint32_t>(value)};
  Append(item, 8);
}

void ChunkWriter::WriteEnd() {
  if (failed_ || !isOpen_) return;
  if (open_.empty()) {
    Fail("end-of-list item outside a chunk");
    return;
  }
  uint32_t word = kChunkListEnd;
  Append(&word, 4);
}

void ChunkWriter::WriteBytes(const void* source, size_t n) {
  if (failed_ || !isOpen_ || n == 0) return;
  if (open_.empty()) {
    Fail("raw bytes outside a chunk");
    return;
  }
  Append(source, n);
}

int ChunkWriter::Pack(MemoryBlock* block, const void* data, size_t n, uint8_t** out, size_t* outSize,
                      DeflateThreads threads) {
  *out = nullptr;
  *outSize = 0;
  const size_t total = kCompressedHeaderSize + ZlibDeflateBound(n);
  uint8_t* packed = static_cast<uint8_t*>(AllocFrom(block, total));
  if (!packed) return -1;
  size_t written = 0;
  const int result = ZlibDeflate(block, static_cast<const uint8_t*>(data), n, packed + kCompressedHeaderSize,
                                 &written, threads);
  if (result != Z_OK) {
    FreeFrom(block, packed);
    return result == Z_MEM_ERROR ? -1 : result;
  }
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), static_cast<uint32_t>(written)};
  std::memcpy(packed, header, sizeof header);
  *out = packed;
  *outSize = kCompressedHeaderSize + written;
  return 0;
}

int ChunkWriter::Compress() {
  if (!isOpen_ || !compress_) return 0;
  if (compressed_) return 0;
  if (failed_) return 1;
  if (!open_.empty()) {
    Fail("compressing with %zu chunks still open", open_.size());
    return 1;
  }
  if (!topLevelDone_) {
    Fail("nothing to compress: no finished top-level chunk");
    return 1;
  }
  return CompressBytes(collect_.Data(), size_);
}

int ChunkWriter::PackFinished(const void* bytes, size_t n) {
  if (!isOpen_ || inMemory_ || !compress_ || compressed_ || topLevelDone_ || !open_.empty() || Written() != 0) {
    Fail("a finished container is packed alone into a compressing file");
    return 1;
  }
  if (failed_) return 1;
  if (n > kMaxContainerSize) {
    Fail("container of %zu bytes is above the limit of %zu", n, kMaxContainerSize);
    return 1;
  }
  size_ = n;
  topLevelDone_ = true;
  return CompressBytes(static_cast<const uint8_t*>(bytes), n);
}

int ChunkWriter::CompressBytes(const uint8_t* data, size_t n) {
  // The header, then the stream as it is made (straight into the file, a
  // segment at a time), then the packed size in the header.
  uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), 0};
  auto toFile = [](void* context, const uint8_t* bytes, size_t count) {
    return static_cast<platform::ReplacingFile*>(context)->Write(bytes, count);
  };
  auto toMemory = [](void* context, const uint8_t* bytes, size_t count) {
    return static_cast<FileStream*>(context)->Write(bytes, 1, count) == count;
  };
  if (inMemory_) target_.Reserve(kCompressedHeaderSize + ZlibDeflateBound(n));
  const bool headerOut = inMemory_ ? toMemory(&target_, reinterpret_cast<const uint8_t*>(header), sizeof header)
                                   : toFile(&file_, reinterpret_cast<const uint8_t*>(header), sizeof header);
  size_t written = 0;
  const int result = !headerOut ? Z_ERRNO
                     : inMemory_ ? ZlibDeflateTo(block_, data, n, toMemory, &target_, &written, threads_)
                                 : ZlibDeflateTo(block_, data, n, toFile, &file_, &written, threads_);
  if (result == Z_MEM_ERROR) {
    Fail("no memory for the compressed bytes of %zu bytes", n);
    return 1;
  }
  if (result == Z_ERRNO) {
    if (inMemory_)
      Fail("no memory for the compressed container");
    else
      Fail("write error in %s", file_.TempPath().c_str());
    return 1;
  }
  if (result != Z_OK) {
    Fail("deflate failed with %d", result);
    return 1;
  }
  const uint32_t packedSize = static_cast<uint32_t>(written);
  if (inMemory_) {
    std::memcpy(target_.Data() + 8, &packedSize, 4);
  } else {
    std::FILE* f = file_.Stream();
    if (std::fseek(f, 8, SEEK_SET) != 0 || std::fwrite(&packedSize, 4, 1, f) != 1 || std::fseek(f, 0, SEEK_END) != 0)
      Fail("write error in %s", file_.TempPath().c_str());
  }
  size_ = kCompressedHeaderSize + written;
  compressed_ = true;
  return failed_ ? 1 : 0;
}

bool ChunkWriter::MoveInto(void* buffer, size_t capacity) {
  if (!isOpen_ || !inMemory_ || compress_ || failed_) return false;
  return collect_.MoveInto(static_cast<uint8_t*>(buffer), capacity);
}

void ChunkWriter::Reserve(size_t bytes) {
  if (isOpen_) collect_.Reserve(bytes);
}

int ChunkWriter::PutFinished(const void* bytes, size_t size) {
  if (!isOpen_ || inMemory_ || compress_ || topLevelDone_ || !open_.empty()) {
    Fail("a finished container goes alone into an uncompressed file");
    return 1;
  }
  Append(bytes, size);
  size_ = size;
  topLevelDone_ = true;
  return failed_ ? 1 : 0;
}

uint8_t* ChunkWriter::TakeBuffer() {
  if (!isOpen_ || !inMemory_ || compress_ || failed_ || !topLevelDone_) return nullptr;
  return collect_.TakeData();
}

const uint8_t* ChunkWriter::GetBuffer() const {
  if (!inMemory_) return nullptr;
  return compress_ ? target_.Data() : collect_.Data();
}

bool ChunkWriter::WriteTargetFile() {
  if (!compress_ && !failed_) {
    if (!open_.empty())
      Fail("closed with %zu chunks still open", open_.size());
    else if (!topLevelDone_)
      Fail("closed with no finished top-level chunk");
    else if (!file_.Write(collect_.Data(), size_))
      Fail("write error in %s", file_.TempPath().c_str());
  }
  if (failed_)
    file_.Discard();
  else if (!file_.Commit())
    Fail("cannot write or replace %s", file_.Target().c_str());
  return !failed_;
}

int ChunkWriter::Close() {
  if (!isOpen_) return failed_ ? kWriteFailed : 0;
  if (compress_ && !compressed_) Compress();
  if (!inMemory_) {
    WriteTargetFile();
  } else if (!failed_ && !open_.empty()) {
    Fail("closed with %zu chunks still open", open_.size());
  }
  collect_.Close();
  target_.Close();
  file_.Discard();
  open_.clear();
  isOpen_ = false;
  return failed_ ? kWriteFailed : 0;
}
