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

constexpr size_t kPrefaultFrom = size_t{64} << 10;

// The most bytes a zlib stream of raw bytes can take: every deflate block
// stored (5 bytes of header each 65,535 bytes) or coded with the fixed codes
// (at most 9 bits a byte, an eighth more), the zlib header and checksum, and
// room for the empty blocks an encoder may end with.
uint64_t MostPackedBytes(uint32_t rawSize) { return uint64_t{rawSize} + rawSize / 8 + 5 * (rawSize / 65535) + 1024; }

}  // namespace

ChunkReader::ChunkReader(MemoryBlock* block) : block_(block) {}

ChunkReader::~ChunkReader() { Close(); }

void ChunkReader::FreeBuffers() {
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  FreeFrom(block_, inflated_);
  inflated_ = nullptr;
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
  if (length < 0 || static_cast<unsigned long>(length) > sizeLimit_ + kCompressedHeaderSize) {
    Log("(%s) offset 0: cannot read a file of %ld bytes\n", label_.c_str(), length);
    failed_ = true;
    return true;
  }
  sourceSize_ = static_cast<size_t>(length);
  // The header first: only what it promises is read on, so a file that is
  // no container, or states a size it cannot hold, costs a few bytes.
  uint8_t header[kCompressedHeaderSize] = {};
  const size_t head = std::min(sourceSize_, sizeof header);
  if (head > 0 && file.Read(header, 1, head) != head) {
    Log("(%s) offset 0: read error in the first %zu bytes\n", label_.c_str(), head);
    failed_ = true;
    return true;
  }
  const size_t size = std::min(sourceSize_, BytesToRead(header, head));
  fileData_ = static_cast<uint8_t*>(AllocFrom(block_, size > 0 ? size : 1));
  if (!fileData_) {
    Log("(%s) offset 0: no memory for %zu bytes\n", label_.c_str(), size);
    failed_ = true;
    return true;
  }
  // A large buffer's pages are brought in by one call rather than a fault
  // each as the read fills them.
  if (size >= kPrefaultFrom) platform::PrefaultForWrite(fileData_, size);
  const size_t fromHeader = std::min(size, head);
  std::memcpy(fileData_, header, fromHeader);
  const size_t rest = size - fromHeader;
  const size_t got = rest ? file.Read(fileData_ + fromHeader, 1, rest) : 0;
  if (got != rest) {
    Log("(%s) offset %zu: read error, %zu of %zu bytes read\n", label_.c_str(), fromHeader + got,
        fromHeader + got, size);
    failed_ = true;
    return true;
  }
  reader_.Reset(fileData_, size, label_.c_str());
  return true;
}

size_t ChunkReader::BytesToRead(const uint8_t* header, size_t head) const {
  if (head < 8) return head;
  uint32_t first = 0, second = 0;
  std::memcpy(&first, header, 4);
  std::memcpy(&second, header + 4, 4);
  if (first == kChunkStartMarker) {
    // A plain container ends with its top-level chunk (size in the second
    // word); nothing after it is read. A size it cannot have is refused
    // from the first bytes.
    return std::max<size_t>(second, kPlainHeadBytes);
  }
  if (first != kChunkCompressedMark || head < kCompressedHeaderSize) return head;
  uint32_t packedSize = 0;
  std::memcpy(&packedSize, header + 8, 4);
  // The packed bytes are read only for a header that holds; Inflate says
  // what is wrong with one that does not.
  if (!PackedHeaderProblem(second, packedSize).empty()) return head;
  return kCompressedHeaderSize + static_cast<size_t>(packedSize);
}

std::string ChunkReader::PackedHeaderProblem(uint32_t rawSize, uint32_t packedSize) const {
  char problem[160];
  const size_t available = sourceSize_ > kCompressedHeaderSize ? sourceSize_ - kCompressedHeaderSize : 0;
  if (rawSize < 4)
    std::snprintf(problem, sizeof problem, "compressed container states %u raw bytes", rawSize);
  else if (rawSize > sizeLimit_)
    std::snprintf(problem, sizeof problem, "raw size %u is above the limit of %zu bytes", rawSize, sizeLimit_);
  else if (packedSize > available)
    std::snprintf(problem, sizeof problem, "packed size %u but only %zu bytes follow the header", packedSize,
                  available);
  else if (rawSize > static_cast<uint64_t>(packedSize) * kMaxDeflateRatio + 64)
    std::snprintf(problem, sizeof problem, "raw size %u cannot come from %u packed bytes", rawSize, packedSize);
  else if (packedSize > MostPackedBytes(rawSize))
    std::snprintf(problem, sizeof problem, "packed size %u is more than any zlib stream of %u raw bytes needs",
                  packedSize, rawSize);
  else
    return std::string();
  return problem;
}

int ChunkReader::Open(const char* name, const char* subdirectory, const void* buffer, size_t size) {
  Close();
  failed_ = false;
  open_ = true;
  if (buffer) {
    label_ = name ? name : "memory";
    sourceSize_ = size;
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
    if (!Inflate()) return kDamaged;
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

bool ChunkReader::Inflate() {
  reader_.ReadU32();
  uint32_t rawSize = reader_.ReadU32();
  uint32_t packedSize = reader_.ReadU32();
  if (reader_.Failed()) return false;
  const std::string problem = PackedHeaderProblem(rawSize, packedSize);
  if (!problem.empty()) {
    reader_.Fail("%s", problem.c_str());
    return false;
  }
  inflated_ = static_cast<uint8_t*>(AllocFrom(block_, rawSize));
  if (!inflated_) {
    reader_.Fail("no memory for %u inflated bytes", rawSize);
    return false;
  }
  const size_t packedStart = reader_.Offset();
  if (!ZlibInflate(reader_.Data() + packedStart, packedSize, inflated_, rawSize) &&
      !InflateWithZlib(reader_.Data(), packedStart, packedSize, rawSize))
    return false;
  // The packed bytes are not read again.
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  compressed_ = true;
  inflatedLabel_ = label_ + ", inflated";
  reader_.Reset(inflated_, rawSize, inflatedLabel_.c_str());
  return true;
}

bool ChunkReader::InflateWithZlib(const uint8_t* packed, size_t packedStart, uint32_t packedSize, uint32_t rawSize) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  ZlibUseBlock(zs, block_);
  if (inflateInit(&zs) != Z_OK) {
    reader_.Fail("zlib cannot start inflating");
    return false;
  }
  zs.next_in = const_cast<Bytef*>(packed + packedStart);
  zs.avail_in = packedSize;
  zs.next_out = inflated_;
  zs.avail_out = rawSize;
  int result = Z_OK;
  while (result == Z_OK) result = inflate(&zs, Z_NO_FLUSH);
  const uLong consumed = zs.total_in;
  const uLong produced = zs.total_out;
  const size_t inputLeft = zs.avail_in;
  char zlibMessage[128];
  std::snprintf(zlibMessage, sizeof zlibMessage, "%s", zs.msg ? zs.msg : "no detail");
  inflateEnd(&zs);

  // Name the file offset where zlib stopped.
  reader_.Seek(packedStart + consumed);
  if (result == Z_STREAM_END && produced != rawSize) {
    reader_.Fail("inflates to %lu bytes, the header states %u", produced, rawSize);
    return false;
  }
  if (result != Z_STREAM_END) {
    if (result == Z_DATA_ERROR)
      reader_.Fail("damaged zlib data (%s)", zlibMessage);
    else if (result == Z_BUF_ERROR && inputLeft > 0)
      reader_.Fail("inflates to more than the stated %u bytes", rawSize);
    else if (result == Z_BUF_ERROR)
      reader_.Fail("zlib data ends early: %lu of %u bytes inflated", produced, rawSize);
    else
      reader_.Fail("inflate failed with %d (%s)", result, zlibMessage);
    return false;
  }
  return true;
}

bool ChunkReader::EnterChunk() {
  Frame frame;
  frame.parentLimit = reader_.Limit();
  if (Failed()) {
    stack_.push_back(frame);
    return false;
  }
  const size_t start = reader_.Offset();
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
  if (Failed()) return false;
  if (frame.end <= reader_.Size()) {
    reader_.SetLimit(frame.end);
    reader_.Seek(frame.end - 4);
    uint32_t marker = reader_.ReadU32();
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
  return true;
}

int32_t ChunkReader::ReadInt(int32_t* out) {
  int32_t value = 0;
  if (!Failed()) {
    const size_t at = reader_.Offset();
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
  if (Failed()) return false;
  const size_t at = reader_.Offset();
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
  return reader_.ReadBytes(destination, n);
}

uint32_t ChunkReader::ReadU32() { return Failed() ? 0 : reader_.ReadU32(); }

float ChunkReader::ReadFloat() { return Failed() ? 0.0f : reader_.ReadFloat(); }

const uint8_t* ChunkReader::ReadInPlace(size_t n) {
  return Failed() ? nullptr : reader_.Take(n);
}

int ChunkReader::AtEnd() {
  uint32_t word;
  if (Failed() || !reader_.PeekU32(&word)) return 1;
  return word == kChunkStartMarker ? 0 : 1;
}

uint32_t ChunkReader::GetChunkId() const {
  return stack_.empty() || Failed() ? 0 : stack_.back().id;
}

const char* ChunkReader::GetChunkName() const {
  return stack_.empty() || Failed() ? nullptr : stack_.back().name;
}
