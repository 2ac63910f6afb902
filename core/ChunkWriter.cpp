/*
 * Implements the writer as a state machine over a ChunkBuilder. Item calls go through
 * CHUNK_WRITER_ITEM to the builder, and FollowBuilder moves the state on from what the builder
 * reports. A packing writer turns the finished plain bytes into three header words plus one zlib
 * stream (PackInto), either in Compress or PackFinished, or at Close. Runs that WriteFromSource
 * gives a packing file writer are deferred: the builder keeps only their place, sources_ keeps
 * their PieceSource at the same index, and at Close ForEachPiece interleaves held bytes with those
 * pieces, gathered whole (PackGathered) or streamed into the temporary file (StreamTargetFile).
 * Close releases everything whether or not the writer failed, and only a commit replaces the
 * target.
 */
#include "core/ChunkWriter.h"

#include <libdeflate.h>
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

// kFailed accepts whatever a failure left held, which Release frees at Close; kClosed demands that
// nothing is held at all.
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
      // The builder is not checked here because PackInto has already released it; the packed bytes
      // must at least hold the header words.
      return target && compress_ && packed_ != nullptr && packedSize_ >= kCompressedHeaderSize;
    case ChunkWriterState::kFailed:
      return true;
  }
  return false;
}

// Only the first failure is recorded, and later calls return at once. The text is cut at 511
// characters and handed on through "%s" so that it is not read as a format a second time.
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

// Frees what the writer may hold in any state; Close calls it whether or not the writer failed.
void ChunkWriter::Release() {
  builder_.Release();
  sources_.clear();
  FreeFrom(block_, packedRoom_);
  packedRoom_ = nullptr;
  packed_ = nullptr;
  packedSize_ = 0;
  file_.Discard();
}

int ChunkWriter::Open(const char* name, int compress, int inMemory) {
  // Any container still open is closed first, and its result is dropped.
  Close();
  label_ = name ? name : "";
  containerSize_ = 0;
  containerCrc_ = 0;
  compress_ = compress != 0;
  inMemory_ = inMemory != 0;
  // The state stays kClosed until the file exists, so a failed create leaves a closed writer with
  // no file open.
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
  // The builder's failure wins. kFinished is entered only from kBuilding, so a packed writer never
  // falls back to it.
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

ChunkWriter::PieceSource ChunkWriter::Whole(const void* bytes, size_t n) {
  const uint8_t* const whole = static_cast<const uint8_t*>(bytes);
  return [whole, n](size_t offset, size_t* length) {
    // A piece at a time, which is what a stream takes.
    *length = std::min(n - offset, size_t{1} << 20);
    return whole + offset;
  };
}

void ChunkWriter::WriteFromSource(size_t n, const PieceSource& source) {
  if (state_ == ChunkWriterState::kClosed || state_ == ChunkWriterState::kFailed) return;
  // Runs are deferred only while a packing file writer is building. The source is kept only when
  // Defer succeeded, so sources_[k] stays paired with the builder's k-th deferred run.
  if (compress_ && !inMemory_ && state_ == ChunkWriterState::kBuilding) {
    builder_.Defer(n);
    if (!builder_.Failed()) sources_.push_back(source);
    FollowBuilder();
    return;
  }
  // Any other writer copies the pieces in through WriteBytes. The loop stops as soon as a copy
  // fails the writer.
  for (size_t offset = 0; offset < n && !Failed();) {
    size_t length = 0;
    const uint8_t* bytes = source(offset, &length);
    // A piece longer than what is left is refused rather than copied past n.
    if (bytes == nullptr || length == 0 || length > n - offset) {
      Fail("the bytes of a run at %zu of %zu cannot be had", offset, n);
      return;
    }
    WriteBytes(bytes, length);
    offset += length;
  }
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
  // The header holds the mark, the plain size and the packed size, each as a 32-bit word.
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), static_cast<uint32_t>(written)};
  std::memcpy(packed_, header, sizeof header);
  packedSize_ = kCompressedHeaderSize + written;
  containerSize_ = n;
  // The CRC is taken before the builder is released, because data is the builder's own buffer when
  // Compress calls this.
  containerCrc_ = static_cast<uint32_t>(libdeflate_crc32(0, data, n));
  // The plain container is not needed any more.
  builder_.Release();
  state_ = ChunkWriterState::kPacked;
  return true;
}

int ChunkWriter::Compress() {
  // A return of 0 means there was nothing to do: the writer is closed, does not pack, or has
  // already packed.
  if (state_ == ChunkWriterState::kClosed || !compress_ || state_ == ChunkWriterState::kPacked) return 0;
  if (state_ == ChunkWriterState::kFailed) return 1;
  // Runs left where they lie are read, and a stream is packed, at Close.
  if (!sources_.empty() || Streams()) return 0;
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
  // This path is only for a freshly opened packing file writer that has written nothing yet.
  if (state_ != ChunkWriterState::kBuilding || inMemory_ || !compress_ || Written() != 0) {
    Fail("a finished container is packed alone into a compressing file");
    return 1;
  }
  if (n > kMaxContainerSize) {
    Fail("container of %zu bytes is above the limit of %zu", n, kMaxContainerSize);
    return 1;
  }
  if (packing_ == ZlibPacking::kFastest && n >= kStreamFrom) {
    // Packed as a stream at Close, as a container written item by item is.
    builder_.StartFinished(label_, n);
    sources_.push_back(Whole(bytes, n));
    FollowBuilder();
    return 0;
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
  // When not packed this is the builder's size, which is 0 until the top-level chunk is finished.
  return state_ == ChunkWriterState::kPacked ? packedSize_ : builder_.Size();
}

void ChunkWriter::FailUnfinished() {
  if (state_ != ChunkWriterState::kBuilding) return;
  if (builder_.Depth() > 0)
    Fail("closed with %d chunks still open", builder_.Depth());
  else
    Fail("closed with no finished top-level chunk");
}

void ChunkWriter::WriteTargetFile() {
  // An unfinished container fails here, before any write. The Failed check after the writes also
  // covers a writer that had failed earlier, in which case written stayed false.
  FailUnfinished();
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

// Example: a container with 100 held bytes and a 300-byte run deferred after the first 40 gives
// take(held 0..40), then the run in its pieces, then take(held 40..100).
bool ChunkWriter::ForEachPiece(const std::function<bool(const uint8_t*, size_t)>& take) {
  // The bytes held up to each run, the run in its pieces, and the rest.
  size_t held = 0;
  const std::vector<ChunkBuilder::DeferredRun>& runs = builder_.Deferred();
  for (size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].held > held && !take(builder_.Data() + held, runs[k].held - held)) return false;
    held = runs[k].held;
    for (size_t offset = 0; offset < runs[k].bytes;) {
      size_t length = 0;
      const uint8_t* bytes = sources_[k](offset, &length);
      if (bytes == nullptr || length == 0 || length > runs[k].bytes - offset) {
        Fail("the bytes of a run at %zu of %zu cannot be had", offset, runs[k].bytes);
        return false;
      }
      if (!take(bytes, length)) return false;
      offset += length;
    }
  }
  // This handles the held bytes after the last run, and skips them when there are none.
  return builder_.HeldSize() == held || take(builder_.Data() + held, builder_.HeldSize() - held);
}

bool ChunkWriter::PackGathered() {
  const size_t n = builder_.Size();
  // Size() counts the deferred runs, so whole has room for the held bytes plus every piece. At
  // least one byte is allocated, even when n is 0.
  uint8_t* const whole = static_cast<uint8_t*>(AllocFrom(block_, n > 0 ? n : 1));
  if (whole == nullptr) {
    Fail("no memory for the %zu bytes of the container", n);
    return false;
  }
  size_t at = 0;
  const bool gathered = ForEachPiece([&](const uint8_t* bytes, size_t length) {
    std::memcpy(whole + at, bytes, length);
    at += length;
    return true;
  });
  const bool packed = gathered && PackInto(whole, n);
  FreeFrom(block_, whole);
  return packed;
}

void ChunkWriter::StreamTargetFile() {
  // The header's packed size is known once the stream ends: its place is
  // kept, and filled in then.
  const size_t n = builder_.Size();
  // The packed size is written as 0 for now, because it is known only once the stream ends.
  uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(n), 0};
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  ZlibUseBlock(zs, block_);
  // The header goes first so that its place is kept at the start of the file.
  if (!file_.Write(header, sizeof header)) {
    Fail("write error in %s: %s", file_.TempPath().c_str(), file_.Error().c_str());
    return;
  }
  if (deflateInit(&zs, ZlibLevel(packing_)) != Z_OK) {
    Fail("no memory to start deflating %zu bytes", n);
    return;
  }
  // Each piece is deflated as it comes and the stream written out as it
  // is made, a bounded piece at a time.
  constexpr size_t kOut = size_t{256} << 10;
  std::vector<uint8_t> out(kOut);
  uint32_t crc = 0;
  auto pack = [&](const uint8_t* bytes, size_t length, int flush) {
    // The CRC is taken over the plain bytes as they pass through, so the container never needs to
    // be whole in memory.
    if (length > 0) crc = static_cast<uint32_t>(libdeflate_crc32(crc, bytes, length));
    zs.next_in = const_cast<Bytef*>(bytes);
    zs.avail_in = static_cast<uInt>(length);
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(kOut);
      const int result = deflate(&zs, flush);
      if (result == Z_STREAM_ERROR) {
        Fail("deflate failed with %d", result);
        return false;
      }
      if (!file_.Write(out.data(), kOut - zs.avail_out)) {
        Fail("write error in %s: %s", file_.TempPath().c_str(), file_.Error().c_str());
        return false;
      }
    } while (zs.avail_out == 0);
    return true;
  };
  bool packing = ForEachPiece([&](const uint8_t* bytes, size_t length) { return pack(bytes, length, Z_NO_FLUSH); });
  // Z_FINISH with no input flushes what deflate still holds and ends the stream.
  if (packing) packing = pack(nullptr, 0, Z_FINISH);
  // total_out is read before deflateEnd releases the stream.
  const uLong packed = zs.total_out;
  deflateEnd(&zs);
  if (!packing) return;
  if (packed > UINT32_MAX) {
    Fail("%lu packed bytes do not fit the header", packed);
    return;
  }
  header[2] = static_cast<uint32_t>(packed);
  std::FILE* stream = file_.Stream();
  // The header is rewritten at the start with the real packed size, then the position goes back to
  // the end before Commit.
  if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, stream) != sizeof header ||
      std::fseek(stream, 0, SEEK_END) != 0) {
    Fail("write error in %s: the header cannot be filled in", file_.TempPath().c_str());
    return;
  }
  // The container's size and CRC are recorded only after the stream and header are written.
  containerSize_ = n;
  containerCrc_ = crc;
  if (!file_.Commit()) Fail("saving %s: %s; %s", file_.Target().c_str(), file_.Error().c_str(), file_.Outcome());
}

int ChunkWriter::Close() {
  if (state_ != ChunkWriterState::kClosed && state_ != ChunkWriterState::kFailed) {
    // Deferred runs and streams take their own path at Close, since neither can have been packed
    // by Compress.
    if (!sources_.empty() || Streams()) {
      // A long container packed at the fastest level goes into its file as
      // a stream; a shorter one with runs left where they lie is gathered
      // and packed whole.
      FailUnfinished();
      if (!Failed() && Streams())
        StreamTargetFile();
      else if (!Failed() && PackGathered())
        WriteTargetFile();
    } else {
      // A packing writer packs here unless it did already (and a container
      // that is not finished fails as Compress says).
      if (compress_ && (state_ == ChunkWriterState::kBuilding || state_ == ChunkWriterState::kFinished)) Compress();
      if (state_ != ChunkWriterState::kFailed) {
        if (!inMemory_)
          WriteTargetFile();
        else if (builder_.Depth() > 0)
          Fail("closed with %d chunks still open", builder_.Depth());
      }
    }
  }
  Release();
  // A failed writer keeps kFailed after Release and reports kWriteFailed; the target file was
  // never committed.
  if (Failed()) return kWriteFailed;
  state_ = ChunkWriterState::kClosed;
  CHUNK_WRITER_CHECK();
  return 0;
}
