#include "core/ChunkReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/ChunkFormat.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/ZlibStreams.h"
#include "platform/PageAdvice.h"

namespace {

// Files from this size on are mapped instead of read into a buffer.
constexpr size_t kMapFromSize = size_t{4} << 20;
// Inflated payloads from this size on are handed back once copied out.
constexpr size_t kGiveBackFrom = size_t{64} << 10;

}  // namespace

ChunkReader::ChunkReader(MemoryBlock* block) : block_(block) {}

ChunkReader::~ChunkReader() { Close(); }

void ChunkReader::FreeBuffers() {
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  mapped_.Unmap();
  FreeFrom(block_, inflated_);
  inflated_ = nullptr;
  segments_.reset();
  inBuffer_.clear();
  asRead_ = false;
  readyBegin_ = readyEnd_ = 0;
}

void ChunkReader::Close() {
  failed_ = Failed();
  reader_.Reset(nullptr, 0, "");
  stack_.clear();
  FreeBuffers();
  compressed_ = false;
  open_ = false;
}

void ChunkReader::Fail(const char* format, ...) {
  if (Failed()) return;
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  reader_.Fail("%s", message);
}

bool ChunkReader::LoadFile(const char* name, const char* subdirectory) {
  FileStream file(block_);
  if (file.Open(name, 6, FileStream::kPlainPath, subdirectory) != 0) return false;
  label_ = file.Path();
  long length = file.Length();
  if (length < 0 || static_cast<unsigned long>(length) > kMaxContainerSize + kCompressedHeaderSize) {
    Log("(%s) offset 0: cannot read a file of %ld bytes\n", label_.c_str(), length);
    failed_ = true;
    return true;
  }
  size_t size = static_cast<size_t>(length);
  // A large file is mapped rather than copied, so that what a loader copies
  // out of it can be given back as it goes (ReadBytesOnce).
  if (size >= kMapFromSize && mapped_.Map(file.Handle(), size)) {
    reader_.Reset(mapped_.Data(), size, label_.c_str());
    return true;
  }
  fileData_ = static_cast<uint8_t*>(AllocFrom(block_, size));
  if (!fileData_) {
    Log("(%s) offset 0: no memory for %zu bytes\n", label_.c_str(), size);
    failed_ = true;
    return true;
  }
  size_t got = size ? file.Read(fileData_, 1, size) : 0;
  if (got != size) {
    Log("(%s) offset %zu: read error, %zu of %zu bytes read\n", label_.c_str(), got, got, size);
    failed_ = true;
    return true;
  }
  reader_.Reset(fileData_, size, label_.c_str());
  return true;
}

int ChunkReader::Open(const char* name, const char* subdirectory, const void* buffer, size_t size) {
  Close();
  failed_ = false;
  cutNoted_ = false;
  open_ = true;
  if (buffer) {
    label_ = name ? name : "memory";
    reader_.Reset(buffer, size, label_.c_str());
  } else {
    label_ = name ? name : "";
    if (!LoadFile(name, subdirectory)) {
      // As for any failed read: nothing is returned from now on.
      failed_ = true;
      open_ = false;
      return 1;
    }
    if (failed_) return kDamaged;
  }

  uint32_t first = 0;
  if (reader_.PeekU32(&first) && first == kChunkCompressedMark) {
    const bool inflated = Inflate();
    if (FileCutShort() || !inflated) return kDamaged;
  }
  if (!reader_.PeekU32(&first)) {
    reader_.Fail("not a chunk container: %zu bytes", reader_.Size());
    return kDamaged;
  }
  if (first != kChunkStartMarker) {
    reader_.Fail("not a chunk container: first word 0x%08X", first);
    return kDamaged;
  }
  return 0;
}

namespace {

// The packed bytes of a mapped file, given back as they are inflated, so
// that the file and its inflated form are not held whole at once.
struct PackedPages {
  const platform::MappedFile* file;
  size_t start;
  static void GiveBack(void* context, size_t begin, size_t end) {
    const PackedPages* r = static_cast<const PackedPages*>(context);
    r->file->GiveBackRange(r->start + begin, r->start + end);
  }
};

}  // namespace

bool ChunkReader::Inflate() {
  reader_.ReadU32();
  uint32_t rawSize = reader_.ReadU32();
  uint32_t packedSize = reader_.ReadU32();
  if (reader_.Failed()) return false;
  if (rawSize < 4) {
    reader_.Fail("compressed container states %u raw bytes", rawSize);
    return false;
  }
  if (rawSize > kMaxContainerSize) {
    reader_.Fail("raw size %u is above the limit of %zu bytes", rawSize, kMaxContainerSize);
    return false;
  }
  if (packedSize > reader_.Remaining()) {
    reader_.Fail("packed size %u but only %zu bytes follow the header", packedSize,
                 reader_.Remaining());
    return false;
  }
  if (rawSize > static_cast<uint64_t>(packedSize) * kMaxDeflateRatio + 64) {
    reader_.Fail("raw size %u cannot come from %u packed bytes", rawSize, packedSize);
    return false;
  }
  inflated_ = static_cast<uint8_t*>(AllocFrom(block_, rawSize));
  if (!inflated_) {
    reader_.Fail("no memory for %u inflated bytes", rawSize);
    return false;
  }
  packedSource_ = reader_.Data();
  packedSourceSize_ = reader_.Size();
  packedStart_ = reader_.Offset();
  packedSize_ = packedSize;
  rawSize_ = rawSize;
  const bool mapped = PackedIsMapped();
  PackedPages pages{&mapped_, packedStart_};
  const PackedRelease giveBack = mapped ? &PackedPages::GiveBack : nullptr;
  const uint8_t* packed = packedSource_ + packedStart_;

  // A large stream that was deflated in segments is inflated on several
  // processors; any other (and a damaged one) on this thread in one go.
  if (inflateAsRead_) {
    segments_ = std::make_unique<SegmentedInflater>();
    if (segments_->Plan(packed, packedSize, rawSize, DeflateThreads::kMachine)) {
      // Only what is read in place is inflated into inflated_, so its pages
      // are not asked for in large blocks.
      asRead_ = true;
      // Finding the segments touched every packed page: they come back
      // from the file's cache as each segment is inflated.
      if (mapped) mapped_.GiveBackRange(packedStart_, packedStart_ + packedSize);
      inBuffer_.assign(segments_->Count(), 0);
      readyBegin_ = readyEnd_ = 0;
      compressed_ = true;
      inflatedLabel_ = label_ + ", inflated";
      reader_.Reset(inflated_, rawSize, inflatedLabel_.c_str());
      return Ready(0, kMinChunkSize);
    }
    segments_.reset();
  }
  platform::AdviseLargePages(inflated_, rawSize);
  if (ZlibInflateSegments(packed, packedSize, inflated_, rawSize, DeflateThreads::kMachine, giveBack, &pages)) {
    TakeInflated(rawSize);
    return true;
  }
  if (!InflateWhole()) return false;
  TakeInflated(rawSize);
  return true;
}

bool ChunkReader::InflateWhole() {
  const bool mapped = PackedIsMapped();
  PackedPages pages{&mapped_, packedStart_};
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  ZlibUseBlock(zs, block_);
  if (inflateInit(&zs) != Z_OK) {
    reader_.Fail("zlib cannot start inflating");
    return false;
  }
  // The input is given a stretch at a time, each handed back once inflated.
  constexpr size_t kStep = size_t{2} << 20;
  const uint8_t* packed = packedSource_ + packedStart_;
  const size_t packedSize = packedSize_;
  size_t fed = 0, previous = 0;
  zs.next_out = inflated_;
  zs.avail_out = rawSize_;
  int result = Z_OK;
  while (result == Z_OK) {
    if (zs.avail_in == 0 && fed < packedSize) {
      if (mapped) PackedPages::GiveBack(&pages, previous, fed);
      previous = fed;
      const size_t step = std::min(kStep, packedSize - fed);
      zs.next_in = const_cast<Bytef*>(packed + fed);
      zs.avail_in = static_cast<uInt>(step);
      fed += step;
    }
    result = inflate(&zs, Z_NO_FLUSH);
  }
  const uLong consumed = zs.total_in;
  const uLong produced = zs.total_out;
  const size_t inputLeft = zs.avail_in + (packedSize - fed);
  char zlibMessage[128];
  std::snprintf(zlibMessage, sizeof zlibMessage, "%s", zs.msg ? zs.msg : "no detail");
  inflateEnd(&zs);

  // Name the file offset where zlib stopped.
  reader_.Seek(packedStart_ + consumed);
  if (result == Z_STREAM_END && produced != rawSize_) {
    reader_.Fail("inflates to %lu bytes, the header states %u", produced, rawSize_);
    return false;
  }
  if (result != Z_STREAM_END) {
    if (result == Z_DATA_ERROR)
      reader_.Fail("damaged zlib data (%s)", zlibMessage);
    else if (result == Z_BUF_ERROR && inputLeft > 0)
      reader_.Fail("inflates to more than the stated %u bytes", rawSize_);
    else if (result == Z_BUF_ERROR)
      reader_.Fail("zlib data ends early: %lu of %u bytes inflated", produced, rawSize_);
    else
      reader_.Fail("inflate failed with %d (%s)", result, zlibMessage);
    return false;
  }
  return true;
}

bool ChunkReader::InflateForRead(size_t offset, size_t n) {
  if (Failed()) return false;
  if (n == 0 || offset >= rawSize_) return true;
  const size_t end = n > rawSize_ - offset ? rawSize_ : offset + n;
  SegmentedInflater& segments = *segments_;
  const size_t count = segments.Count();
  const size_t first = segments.SegmentAt(offset);
  const size_t last = segments.SegmentAt(end - 1) + 1;
  const bool mapped = PackedIsMapped();
  PackedPages pages{&mapped_, packedStart_};
  for (size_t i = first; i < last;) {
    if (inBuffer_[i]) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < last && !inBuffer_[j]) ++j;
    if (!segments.Inflate(i, j, inflated_, 0, DeflateThreads::kMachine, mapped ? &PackedPages::GiveBack : nullptr,
                          &pages))
      return LeaveInflateAsRead();
    for (; i < j; ++i) inBuffer_[i] = 1;
  }
  // The stretch around that is there, so the next reads find it at once.
  size_t lo = first, hi = last;
  while (lo > 0 && inBuffer_[lo - 1]) --lo;
  while (hi < count && inBuffer_[hi]) ++hi;
  readyBegin_ = segments.Begin(lo);
  readyEnd_ = hi == count ? rawSize_ : segments.Begin(hi);
  return true;
}

bool ChunkReader::InflateStraightInto(void* destination, size_t n) {
  SegmentedInflater& segments = *segments_;
  const size_t begin = reader_.Offset(), end = begin + n;
  const size_t count = segments.Count();
  // The segments wholly inside [begin, end) are inflated straight into the
  // destination, the parts of those at the edges through inflated_.
  const size_t first = (begin + segments.SegmentSize() - 1) / segments.SegmentSize();
  const size_t last = end == rawSize_ ? count : segments.SegmentAt(end);
  if (first >= last) return false;
  uint8_t* to = static_cast<uint8_t*>(destination);
  platform::PrefaultForWrite(destination, n);
  const size_t head = segments.Begin(first) - begin;
  // A failed segment ends inflating as read (Ready or below): the caller
  // then reads from the whole inflated container, or fails.
  if (head > 0) {
    if (!Ready(begin, head) || !asRead_) return false;
    std::memcpy(to, inflated_ + begin, head);
  }
  const bool mapped = PackedIsMapped();
  PackedPages pages{&mapped_, packedStart_};
  for (size_t i = first; i < last;) {
    if (inBuffer_[i]) {
      std::memcpy(to + (segments.Begin(i) - begin), inflated_ + segments.Begin(i), segments.Length(i));
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < last && !inBuffer_[j]) ++j;
    if (!segments.Inflate(i, j, to, begin, DeflateThreads::kMachine, mapped ? &PackedPages::GiveBack : nullptr,
                          &pages)) {
      LeaveInflateAsRead();
      return false;
    }
    i = j;
  }
  const size_t tailFrom = last == count ? rawSize_ : segments.Begin(last);
  if (tailFrom < end) {
    if (!Ready(tailFrom, end - tailFrom) || !asRead_) return false;
    std::memcpy(to + (tailFrom - begin), inflated_ + tailFrom, end - tailFrom);
  }
  // The edges' pages of inflated_ are not read again (see ReadBytesOnce).
  platform::GiveBackPages(inflated_ + begin, n);
  reader_.Take(n);
  return true;
}

bool ChunkReader::LeaveInflateAsRead() {
  if (!asRead_) return !Failed();
  asRead_ = false;
  // The whole stream, read from the packed bytes again (a failure names
  // its offset in the file).
  const size_t at = reader_.Offset();
  const size_t limit = reader_.Limit();
  reader_.Reset(packedSource_, packedSourceSize_, label_.c_str());
  reader_.Seek(packedStart_);
  platform::AdviseLargePages(inflated_, rawSize_);
  if (!InflateWhole()) return false;
  // What went straight to destinations must be what the stream holds.
  for (size_t i = 0; i < segments_->Count(); ++i) {
    if (segments_->Done(i) && !segments_->Agrees(i, inflated_ + segments_->Begin(i))) {
      reader_.Fail("the segments of the zlib stream disagree with the whole stream");
      return false;
    }
  }
  segments_.reset();
  TakeInflated(rawSize_);
  reader_.SetLimit(limit);
  reader_.Seek(at);
  return true;
}

bool ChunkReader::FinishInflateAsRead() {
  if (!asRead_ || Failed()) return !Failed();
  // Segments nobody read (skipped chunks) are still checked.
  for (size_t i = 0; i < segments_->Count(); ++i)
    if (!segments_->Done(i) && !InflateForRead(segments_->Begin(i), segments_->Length(i))) return false;
  if (!segments_->Verified()) return LeaveInflateAsRead();
  return true;
}

void ChunkReader::TakeInflated(uint32_t rawSize) {
  // The packed bytes are not read again.
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  mapped_.Unmap();
  compressed_ = true;
  inflatedLabel_ = label_ + ", inflated";
  reader_.Reset(inflated_, rawSize, inflatedLabel_.c_str());
}

bool ChunkReader::EnterChunk() {
  Frame frame;
  frame.parentLimit = reader_.Limit();
  if (Failed() || FileCutShort()) {
    stack_.push_back(frame);
    return false;
  }
  const size_t start = reader_.Offset();
  // The header words and, once its length is known, the name and what follows.
  Ready(start, 24);
  uint32_t marker = reader_.ReadU32();
  if (!reader_.Failed() && marker != kChunkStartMarker) {
    reader_.Seek(start);
    reader_.Fail("no chunk start marker: 0x%08X", marker);
  }
  uint32_t size = reader_.ReadU32();
  uint32_t id = reader_.ReadU32();
  reader_.ReadU32();  // reserved
  uint32_t nameFlag = reader_.ReadU32();
  const char* name = nullptr;
  if (!reader_.Failed() && nameFlag == 1) {
    uint32_t length = reader_.ReadU32();
    Ready(reader_.Offset(), static_cast<size_t>(length) + 8);
    if (!reader_.Failed() && length == 0) {
      reader_.Fail("chunk name of length 0");
    } else if (const uint8_t* bytes = reader_.Take(length)) {
      if (bytes[length - 1] != 0)
        reader_.Fail("chunk name is not NUL-terminated");
      else
        name = reinterpret_cast<const char*>(bytes);
    }
  } else if (!reader_.Failed() && nameFlag != 0) {
    reader_.Fail("chunk name flag %u", nameFlag);
  }
  reader_.Skip((4 - (reader_.Offset() - start) % 4) % 4);
  const size_t dataMarkerAt = reader_.Offset();
  uint32_t dataMarker = reader_.ReadU32();
  if (!reader_.Failed() && dataMarker != kChunkDataMarker) {
    reader_.Seek(dataMarkerAt);
    reader_.Fail("no chunk data marker: 0x%08X", dataMarker);
  }
  if (reader_.Failed()) {
    stack_.push_back(frame);
    return false;
  }

  const size_t header = reader_.Offset() - start;
  const uint64_t end = static_cast<uint64_t>(start) + size;
  const bool topLevel = stack_.empty();
  const char* problem = nullptr;
  if (size % 4 != 0 || size < header + 4)
    problem = "is not a valid chunk size";
  else if (!topLevel && end > frame.parentLimit)
    problem = "runs past the end of the enclosing chunk";
  else if (topLevel && end > static_cast<uint64_t>(reader_.Size()) + 7)
    // Only the end padding (0 to 3 bytes) and the end marker may be missing.
    problem = "runs past the end of the data";
  if (problem) {
    reader_.Seek(start + 4);
    reader_.Fail("chunk size %u %s", size, problem);
    stack_.push_back(frame);
    return false;
  }

  frame.start = start;
  frame.end = static_cast<size_t>(end);
  frame.id = id;
  frame.name = name;
  reader_.SetLimit(frame.end - 4);
  stack_.push_back(frame);
  return true;
}

bool ChunkReader::LeaveChunk() {
  if (stack_.empty()) {
    Fail("LeaveChunk without an entered chunk");
    return false;
  }
  Frame frame = stack_.back();
  stack_.pop_back();
  if (Failed() || FileCutShort()) return false;
  if (frame.end <= reader_.Size()) {
    if (!Ready(frame.end - 4, 4)) return false;
    reader_.SetLimit(frame.end);
    reader_.Seek(frame.end - 4);
    uint32_t marker = reader_.ReadU32();
    if (FileCutShort()) return false;
    if (marker != kChunkEndMarker) {
      reader_.Seek(frame.end - 4);
      reader_.Fail("no chunk end marker: 0x%08X (chunk at offset %zu)", marker, frame.start);
      return false;
    }
  } else {
    // The top-level chunk stops in its end padding or marker: tolerated.
    reader_.SetLimit(reader_.Size());
    reader_.Seek(reader_.Size());
  }
  reader_.SetLimit(frame.parentLimit);
  if (stack_.empty() && !FinishInflateAsRead()) return false;
  return !FileCutShort();
}

bool ChunkReader::FileCutShort() {
  if (!mapped_.Faulted()) return false;
  // The pages past the new end read as zeros: nothing read is the file.
  // Said once, even when the zeros already failed a check.
  if (!cutNoted_) {
    cutNoted_ = true;
    if (Failed())
      Log("(%s) the file was cut short while it was read\n", label_.c_str());
    else
      Fail("the file was cut short while it was read");
  }
  return true;
}

int32_t ChunkReader::ReadInt(int32_t* out) {
  int32_t value = 0;
  if (!Failed()) {
    const size_t at = reader_.Offset();
    Ready(at, 8);
    uint32_t marker = reader_.ReadU32();
    uint32_t word = reader_.ReadU32();
    if (!reader_.Failed()) {
      if (marker == kChunkIntMarker) {
        value = static_cast<int32_t>(word);
      } else {
        reader_.Seek(at);
        reader_.Fail("expected an int item, found 0x%08X", marker);
      }
    }
  }
  if (out) *out = value;
  return value;
}

uint32_t ChunkReader::ReadCount(size_t elemSize, uint32_t max, const char* what) {
  uint32_t count = static_cast<uint32_t>(ReadInt());
  if (Failed() || !reader_.CheckCount(count, elemSize, max, what)) return 0;
  return count;
}

bool ChunkReader::ReadEnd() {
  if (Failed() || FileCutShort()) return false;
  const size_t at = reader_.Offset();
  if (!Ready(at, 4)) return false;
  uint32_t word = reader_.ReadU32();
  if (reader_.Failed()) return false;
  if (word != kChunkListEnd) {
    reader_.Seek(at);
    reader_.Fail("expected an end-of-list item, found 0x%08X", word);
    return false;
  }
  return true;
}

bool ChunkReader::ReadBytes(void* destination, size_t n) {
  if (Failed()) {
    if (n && destination) std::memset(destination, 0, n);
    return false;
  }
  Ready(reader_.Offset(), n);
  return reader_.ReadBytes(destination, n);
}

uint32_t ChunkReader::ReadU32() { return Failed() || !Ready(reader_.Offset(), 4) ? 0 : reader_.ReadU32(); }

float ChunkReader::ReadFloat() { return Failed() || !Ready(reader_.Offset(), 4) ? 0.0f : reader_.ReadFloat(); }

const uint8_t* ChunkReader::ReadInPlace(size_t n) {
  return Failed() || !Ready(reader_.Offset(), n) ? nullptr : reader_.Take(n);
}

bool ChunkReader::ReadBytesOnce(void* destination, size_t n) {
  // From a mapped file the bytes go straight from the file to destination,
  // leaving their pages of the mapping untouched.
  if (!Failed() && mapped_.Data() != nullptr && reader_.Data() == mapped_.Data() &&
      n <= reader_.Remaining()) {
    const size_t offset = reader_.Offset();
    platform::PrefaultForWrite(destination, n);
    if (mapped_.ReadAt(destination, n, offset)) {
      reader_.Take(n);
      // What was read of the mapping before (the chunk headers and end
      // marks around such blocks) is not needed in memory any more.
      mapped_.GiveBack(offset + n);
      return true;
    }
  }
  if (asRead_ && !Failed() && n <= reader_.Remaining() && InflateStraightInto(destination, n)) return true;
  const size_t offset = reader_.Offset();
  const bool fromInflated = inflated_ != nullptr && reader_.Data() == inflated_ && n >= kGiveBackFrom;
  // A large destination is brought in whole first: one call instead of a
  // fault for every page the copy touches.
  if (fromInflated && !Failed() && n <= reader_.Remaining()) platform::PrefaultForWrite(destination, n);
  if (!ReadBytes(destination, n)) return false;
  // From an inflated container, bytes the caller will not ask for again are
  // not needed in memory any more: a large load then never holds the whole
  // inflated container and the tables made from it at once.
  if (fromInflated) platform::GiveBackPages(inflated_ + offset, n);
  return true;
}

int ChunkReader::AtEnd() {
  uint32_t word;
  if (Failed() || FileCutShort() || !Ready(reader_.Offset(), 4) || !reader_.PeekU32(&word)) return 1;
  return word == kChunkStartMarker ? 0 : 1;
}

uint32_t ChunkReader::GetChunkId() const {
  return stack_.empty() || Failed() ? 0 : stack_.back().id;
}

const char* ChunkReader::GetChunkName() const {
  return stack_.empty() || Failed() ? nullptr : stack_.back().name;
}
