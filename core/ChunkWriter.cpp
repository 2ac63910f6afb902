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
  stream_.Stop();
}

namespace {

bool ToFile(void* context, const uint8_t* bytes, size_t n) {
  return static_cast<platform::ReplacingFile*>(context)->Write(bytes, n);
}

bool ToMemory(void* context, const uint8_t* bytes, size_t n) {
  return static_cast<FileStream*>(context)->Write(bytes, 1, n) == n;
}

}  // namespace

// Forgets every chunk of an earlier container, so a reopened writer starts
// a new one; a measuring writer only counts the bytes it is given.
void ChunkWriter::ResetChunks(bool measuring) {
  compressed_ = false;
  topLevelDone_ = false;
  failed_ = false;
  size_ = 0;
  open_.clear();
  openIndex_.clear();
  begun_ = 0;
  sizes_.clear();
  measured_ = 0;
  measuring_ = measuring;
  planned_ = false;
}

int ChunkWriter::Open(const char* name, int compress, int inMemory) {
  if (isOpen_) Close();
  label_ = name ? name : "";
  compress_ = compress != 0;
  inMemory_ = inMemory != 0;
  ResetChunks(false);
  stream_.Stop();
  if (!inMemory_) {
    // Write beside the target and rename over it when everything is there.
    if (!file_.Create(platform::ResolvePath(label_.c_str()))) return 1;
  }
  collect_.Open("compress.tmp", 0, FileStream::kMemory, nullptr);
  if (compress_ && inMemory_) target_.Open(label_.c_str(), 0, FileStream::kMemory, nullptr);
  isOpen_ = true;
  return 0;
}

void ChunkWriter::OpenMeasuring() {
  if (isOpen_) Close();
  label_ = "measure";
  compress_ = false;
  inMemory_ = true;
  ResetChunks(true);
  isOpen_ = true;
}

void ChunkWriter::PlanChunks(const uint32_t* sizes, size_t count) {
  if (!isOpen_ || !compress_ || inMemory_ || measuring_ || failed_ || begun_ != 0 || Offset() != 0 || count == 0)
    return;
  sizes_.assign(sizes, sizes + count);
  planned_ = true;
  // The first chunk is the top-level one: its size is the container's.
  const size_t total = sizes_[0];
  if (total <= kDeflateOneCallBytes || !collect_.Reserve(total)) return;
  // The room is there at once, so the container never moves while the
  // threads read it.
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(total), 0};
  if (!file_.Write(header, sizeof header)) {
    Fail("write error in %s", file_.TempPath().c_str());
    return;
  }
  stream_.Start(block_, collect_.Data(), total, ToFile, &file_, threads_);
  streamSize_ = total;
  nextAdvance_ = ZlibDeflateSegments(total).size;
}

// Writes on as without a plan: the stream is abandoned (and what it wrote
// dropped) before any byte it may read changes or the container moves.
void ChunkWriter::DropPlan() {
  planned_ = false;
  if (!stream_.Started()) return;
  stream_.Stop();
  if (!file_.Rewind()) Fail("write error in %s", file_.TempPath().c_str());
}

void ChunkWriter::Append(const void* data, size_t n) {
  if (measuring_) {
    measured_ += n;
    return;
  }
  if (stream_.Started() && n > streamSize_ - collect_.DataSize()) DropPlan();
  if (collect_.Write(data, 1, n) != n) {
    Fail("no memory to grow the container past %zu bytes", collect_.DataSize());
    return;
  }
  if (stream_.Started() && collect_.DataSize() >= nextAdvance_) {
    const size_t written = collect_.DataSize();
    stream_.Advance(written);
    const size_t segment = ZlibDeflateSegments(streamSize_).size;
    nextAdvance_ = (written / segment + 1) * segment;
  }
}

void ChunkWriter::BeginChunk(uint32_t id, const char* name) {
  if (failed_ || !isOpen_) return;
  if (open_.empty() && topLevelDone_) {
    Fail("a container holds one top-level chunk; chunk %u refused", id);
    return;
  }
  const size_t start = Offset();
  size_t nameLength = name ? std::strlen(name) + 1 : 0;
  if (nameLength > 0xFFFFFFFFu) {
    Fail("chunk name too long");
    return;
  }
  const size_t index = begun_++;
  const uint32_t size = planned_ && index < sizes_.size() ? sizes_[index] : 0;
  uint32_t header[6] = {kChunkStartMarker, size, id, 0, name ? 1u : 0u,
                        static_cast<uint32_t>(nameLength)};
  Append(header, name ? 24 : 20);
  if (name) Append(name, nameLength);
  Append(kZeros, (4 - (Offset() - start) % 4) % 4);
  uint32_t dataMarker = kChunkDataMarker;
  Append(&dataMarker, 4);
  open_.push_back(start);
  openIndex_.push_back(index);
}

void ChunkWriter::EndChunk() {
  if (failed_ || !isOpen_) return;
  if (open_.empty()) {
    Fail("EndChunk without an open chunk");
    return;
  }
  const size_t start = open_.back();
  const size_t index = openIndex_.back();
  open_.pop_back();
  openIndex_.pop_back();
  Append(kZeros, (4 - (Offset() - start) % 4) % 4);
  uint32_t endMarker = kChunkEndMarker;
  Append(&endMarker, 4);
  if (failed_) return;
  const size_t size = Offset() - start;
  if (size > kMaxContainerSize) {
    Fail("chunk of %zu bytes is above the limit of %zu", size, kMaxContainerSize);
    return;
  }
  if (measuring_) {
    if (sizes_.size() <= index) sizes_.resize(index + 1);
    sizes_[index] = static_cast<uint32_t>(size);
  } else if (!planned_ || index >= sizes_.size() || sizes_[index] != size) {
    // Not as planned: the size goes in now.
    if (planned_) DropPlan();
    uint32_t word = static_cast<uint32_t>(size);
    std::memcpy(collect_.Data() + start + 4, &word, 4);
  }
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
  if (!isOpen_ || inMemory_ || !compress_ || compressed_ || topLevelDone_ || !open_.empty() || Written() != 0 ||
      measuring_ || planned_) {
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
  // segment at a time), then the packed size in the header. A planned
  // container's header and most of its stream are out already.
  size_t written = 0;
  int result;
  if (stream_.Started()) {
    result = stream_.Finish(&written);
  } else {
    uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), 0};
    if (inMemory_) target_.Reserve(kCompressedHeaderSize + ZlibDeflateBound(n));
    const bool headerOut = inMemory_ ? ToMemory(&target_, reinterpret_cast<const uint8_t*>(header), sizeof header)
                                     : ToFile(&file_, reinterpret_cast<const uint8_t*>(header), sizeof header);
    result = !headerOut ? Z_ERRNO
             : inMemory_ ? ZlibDeflateTo(block_, data, n, ToMemory, &target_, &written, threads_)
                         : ZlibDeflateTo(block_, data, n, ToFile, &file_, &written, threads_);
  }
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
  if (!isOpen_ || !inMemory_ || compress_ || failed_ || measuring_) return false;
  return collect_.MoveInto(static_cast<uint8_t*>(buffer), capacity);
}

void ChunkWriter::Reserve(size_t bytes) {
  // A planned container has its room already and must not move.
  if (isOpen_ && !measuring_ && !stream_.Started()) collect_.Reserve(bytes);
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
  if (!isOpen_ || !inMemory_ || compress_ || failed_ || measuring_ || !topLevelDone_) return nullptr;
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
  stream_.Stop();  // a writer that failed before Compress
  if (!inMemory_) {
    WriteTargetFile();
  } else if (!failed_ && !open_.empty()) {
    Fail("closed with %zu chunks still open", open_.size());
  }
  collect_.Close();
  target_.Close();
  file_.Discard();
  open_.clear();
  openIndex_.clear();
  sizes_.clear();
  measuring_ = false;
  planned_ = false;
  isOpen_ = false;
  return failed_ ? kWriteFailed : 0;
}
