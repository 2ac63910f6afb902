#include "core/ChunkWriter.h"

#include <zlib.h>

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/ChunkFormat.h"
#include "core/Log.h"
#include "core/ZlibStreams.h"
#include "platform/PathResolver.h"

// Every public call ends with the writer's holdings fitting its state.
#define CHUNK_WRITER_CHECK() assert(StateHolds())

ChunkWriter::ChunkWriter(MemoryBlock* block) : block_(block), builder_(block) {}

ChunkWriter::~ChunkWriter() { Close(); }

bool ChunkWriter::StateHolds() const {
  const bool target = inMemory_ || file_.IsOpen();
  switch (state_) {
    case ChunkWriterState::kClosed:
      return packed_ == nullptr && !file_.IsOpen() && builder_.Written() == 0;
    case ChunkWriterState::kBuilding:
      return target && packed_ == nullptr && !builder_.Finished() && !builder_.Failed();
    case ChunkWriterState::kFinished:
      return target && packed_ == nullptr && builder_.Finished() && !builder_.Failed();
    case ChunkWriterState::kPacked:
      return target && compress_ && packed_ != nullptr && packedSize_ >= kCompressedHeaderSize;
    case ChunkWriterState::kFailed:
      return true;
  }
  return false;
}

void ChunkWriter::Fail(const char* format, ...) {
  if (Failed()) return;
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  builder_.Fail("%s", message);
  state_ = ChunkWriterState::kFailed;
}

void ChunkWriter::Release() {
  builder_.Release();
  FreeFrom(block_, packedRoom_);
  packedRoom_ = nullptr;
  packed_ = nullptr;
  packedSize_ = 0;
  file_.Discard();
}

int ChunkWriter::Open(const char* name, int compress, int inMemory) {
  Close();
  label_ = name ? name : "";
  compress_ = compress != 0;
  inMemory_ = inMemory != 0;
  state_ = ChunkWriterState::kClosed;
  // A file is written beside the target and renamed over it at Close.
  if (!inMemory_ && !file_.Create(platform::ResolvePath(label_.c_str()))) {
    Log("(%s) ChunkWriter: cannot write %s: %s\n", label_.c_str(), file_.Target().c_str(), file_.Error().c_str());
    return 1;
  }
  builder_.Start(label_);
  state_ = ChunkWriterState::kBuilding;
  CHUNK_WRITER_CHECK();
  return 0;
}

void ChunkWriter::FollowBuilder() {
  if (builder_.Failed())
    state_ = ChunkWriterState::kFailed;
  else if (state_ == ChunkWriterState::kBuilding && builder_.Finished())
    state_ = ChunkWriterState::kFinished;
  CHUNK_WRITER_CHECK();
}

// Items go to the builder while the writer is open and has not failed; one
// after the top-level chunk (or after packing) is the builder's misuse to
// name.
#define CHUNK_WRITER_ITEM(call)                                                         \
  do {                                                                                  \
    if (state_ == ChunkWriterState::kClosed || state_ == ChunkWriterState::kFailed) return; \
    if (state_ == ChunkWriterState::kPacked) {                                          \
      Fail("an item after the container was packed");                                   \
      return;                                                                           \
    }                                                                                   \
    builder_.call;                                                                      \
    FollowBuilder();                                                                    \
  } while (0)

void ChunkWriter::BeginChunk(uint32_t id, const char* name) { CHUNK_WRITER_ITEM(BeginChunk(id, name)); }
void ChunkWriter::EndChunk() { CHUNK_WRITER_ITEM(EndChunk()); }
void ChunkWriter::WriteInt(int32_t value) { CHUNK_WRITER_ITEM(WriteInt(value)); }
void ChunkWriter::WriteEnd() { CHUNK_WRITER_ITEM(WriteEnd()); }
void ChunkWriter::WriteBytes(const void* source, size_t n) { CHUNK_WRITER_ITEM(WriteBytes(source, n)); }

bool ChunkWriter::LendRoom(void* room, size_t capacity) {
  if (state_ != ChunkWriterState::kBuilding || !inMemory_ || compress_) return false;
  return builder_.LendRoom(static_cast<uint8_t*>(room), capacity);
}

bool ChunkWriter::PackInto(const uint8_t* data, size_t n) {
  // The header words and one zlib stream, in one buffer.
  const size_t bytes = kCompressedHeaderSize + ZlibDeflateBound(n);
  packedRoom_ = AllocFrom(block_, bytes);
  packed_ = static_cast<uint8_t*>(packedRoom_);
  size_t written = 0;
  const int result =
      packed_ != nullptr ? ZlibDeflate(data, n, packed_ + kCompressedHeaderSize, &written, packing_) : Z_MEM_ERROR;
  if (result != Z_OK) {
    FreeFrom(block_, packedRoom_);
    packedRoom_ = nullptr;
    packed_ = nullptr;
    if (result == Z_MEM_ERROR)
      Fail("no memory for the compressed bytes of %zu bytes", n);
    else
      Fail("deflate failed with %d", result);
    return false;
  }
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), static_cast<uint32_t>(written)};
  std::memcpy(packed_, header, sizeof header);
  packedSize_ = kCompressedHeaderSize + written;
  // The plain container is not needed any more.
  builder_.Release();
  state_ = ChunkWriterState::kPacked;
  return true;
}

int ChunkWriter::Compress() {
  if (state_ == ChunkWriterState::kClosed || !compress_ || state_ == ChunkWriterState::kPacked) return 0;
  if (state_ == ChunkWriterState::kFailed) return 1;
  if (state_ == ChunkWriterState::kBuilding) {
    if (builder_.Depth() > 0)
      Fail("compressing with %d chunks still open", builder_.Depth());
    else
      Fail("nothing to compress: no finished top-level chunk");
    return 1;
  }
  const bool packed = PackInto(builder_.Data(), builder_.Size());
  CHUNK_WRITER_CHECK();
  return packed ? 0 : 1;
}

int ChunkWriter::PackFinished(const void* bytes, size_t n) {
  if (state_ == ChunkWriterState::kFailed) return 1;
  if (state_ != ChunkWriterState::kBuilding || inMemory_ || !compress_ || Written() != 0) {
    Fail("a finished container is packed alone into a compressing file");
    return 1;
  }
  if (n > kMaxContainerSize) {
    Fail("container of %zu bytes is above the limit of %zu", n, kMaxContainerSize);
    return 1;
  }
  const bool packed = PackInto(static_cast<const uint8_t*>(bytes), n);
  CHUNK_WRITER_CHECK();
  return packed ? 0 : 1;
}

uint8_t* ChunkWriter::TakeBuffer() {
  if (state_ != ChunkWriterState::kFinished || !inMemory_ || compress_) return nullptr;
  return builder_.TakeData();
}

const uint8_t* ChunkWriter::GetBuffer() const {
  if (!inMemory_ || state_ == ChunkWriterState::kClosed) return nullptr;
  if (compress_) return packed_;
  return builder_.Data();
}

size_t ChunkWriter::GetSize() const {
  return state_ == ChunkWriterState::kPacked ? packedSize_ : builder_.Size();
}

void ChunkWriter::WriteTargetFile() {
  if (state_ == ChunkWriterState::kBuilding) {
    if (builder_.Depth() > 0)
      Fail("closed with %d chunks still open", builder_.Depth());
    else
      Fail("closed with no finished top-level chunk");
  }
  bool written = false;
  if (state_ == ChunkWriterState::kPacked)
    written = file_.Write(packed_, packedSize_);
  else if (state_ == ChunkWriterState::kFinished)
    written = file_.Write(builder_.Data(), builder_.Size());
  if (Failed()) return;
  if (!written)
    Fail("write error in %s: %s", file_.TempPath().c_str(), file_.Error().c_str());
  else if (!file_.Commit())
    Fail("saving %s: %s; %s", file_.Target().c_str(), file_.Error().c_str(), file_.Outcome());
}

int ChunkWriter::Close() {
  // A packing writer packs here unless it did already (and a container that
  // is not finished fails as Compress says).
  if (compress_ && (state_ == ChunkWriterState::kBuilding || state_ == ChunkWriterState::kFinished)) Compress();
  if (state_ != ChunkWriterState::kClosed && state_ != ChunkWriterState::kFailed) {
    if (!inMemory_)
      WriteTargetFile();
    else if (builder_.Depth() > 0)
      Fail("closed with %d chunks still open", builder_.Depth());
  }
  Release();
  if (Failed()) return kWriteFailed;
  state_ = ChunkWriterState::kClosed;
  CHUNK_WRITER_CHECK();
  return 0;
}
