#include "core/ChunkReader.h"

#include <sys/mman.h>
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

// A container up to this size is read or inflated whole at Open; a larger
// one only this far, and on in steps as the walk over it reaches further,
// so that a file stating a size that nothing of its content fills costs
// about this much before it is refused, whatever it states.
constexpr size_t kWholeUpTo = size_t{32} << 20;
constexpr size_t kStepBytes = size_t{16} << 20;
// The packed bytes read from the file at a time while inflating in steps.
constexpr size_t kPackedPiece = size_t{1} << 20;
// The most bytes of a container that its loader may leave unread: chunks
// it does not take and what it leaves at the end of those it does. Nothing
// the engine writes leaves more than a few bytes so; a container that does
// is refused before it costs more than this on top of its first part.
constexpr size_t kMostLeftUnread = size_t{16} << 20;

// The most bytes a zlib stream of raw bytes can take: every deflate block
// stored (5 bytes of header each 65,535 bytes) or coded with the fixed codes
// (at most 9 bits a byte, an eighth more), the zlib header and checksum, and
// room for the empty blocks an encoder may end with.
uint64_t MostPackedBytes(uint32_t rawSize) { return uint64_t{rawSize} + rawSize / 8 + 5 * (rawSize / 65535) + 1024; }

// The bytes the top-level chunk's header takes, as far as the n bytes of
// head tell: five words and the data marker, and with a name its length
// word, the name and the padding to a multiple of 4, but never more than
// the chunk's stated size (a sound header lies within its chunk).
uint64_t TopHeaderBytes(const uint8_t* head, size_t n) {
  uint32_t size = 0, nameFlag = 0, length = 0;
  if (n < 24) return 24;
  std::memcpy(&size, head + 4, 4);
  std::memcpy(&nameFlag, head + 16, 4);
  if (nameFlag != 1) return 24;
  std::memcpy(&length, head + 20, 4);
  const uint64_t named = 24 + uint64_t{length};
  return std::min<uint64_t>(named + (4 - named % 4) % 4 + 4, std::max<uint32_t>(size, 24));
}

// A chunk name as the log shows it: printable ASCII, anything else and the
// quote as "?", so that a name read from a file cannot forge log text.
void AppendName(std::string& out, const char* name) {
  out += '"';
  for (const char* c = name; *c != '\0' && out.size() < 200; ++c)
    out += (*c >= 0x20 && *c < 0x7F && *c != '"' && *c != '\\') ? *c : '?';
  out += '"';
}

}  // namespace

ChunkReader::ChunkReader(MemoryBlock* block) : block_(block) { reader_.SetContext(this); }

ChunkReader::~ChunkReader() { Close(); }

void ChunkReader::FreeBuffers() {
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  FreeFrom(block_, inflated_);
  inflated_ = nullptr;
  if (stream_ != nullptr) {
    inflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
  }
  if (room_ != nullptr) ::munmap(room_, roomBytes_);
  room_ = nullptr;
  roomBytes_ = 0;
  source_.reset();
  input_.clear();
  input_.shrink_to_fit();
  packedLeft_ = 0;
  inSteps_ = false;
  filled_ = 0;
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
  auto opened = std::make_unique<FileStream>(block_);
  FileStream& file = *opened;
  if (file.Open(name, 6, FileStream::kPlainPath, subdirectory) != 0) return false;
  label_ = file.Path();
  long length = file.Length();
  if (length < 0 || static_cast<unsigned long>(length) > sizeLimit_ + kCompressedHeaderSize) {
    Log("(%s) offset 0: cannot read a file of %ld bytes\n", label_.c_str(), length);
    failed_ = true;
    return true;
  }
  sourceSize_ = static_cast<size_t>(length);
  // The head first: only what it promises is read on, so a file that is
  // no container, states a size it cannot hold or has a broken top-level
  // chunk header costs a few KiB, whatever its length.
  std::vector<uint8_t> head;
  if (!ReadHead(file, head, kPlainHeadBytes)) return true;
  const size_t whole = std::min(sourceSize_, BytesToRead(head.data(), head.size()));
  uint32_t first = 0, rawSize = 0;
  if (head.size() >= 4) std::memcpy(&first, head.data(), 4);
  if (head.size() >= 8) std::memcpy(&rawSize, head.data() + 4, 4);
  containerSize_ = whole;
  size_t size = whole;
  bool inSteps = false;
  if (first == kChunkStartMarker) {
    // A long name makes the header longer than the head: read on as far
    // as the header goes and the container holds.
    const uint64_t header = std::min<uint64_t>(whole, TopHeaderBytes(head.data(), head.size()));
    if (header > head.size() && !ReadHead(file, head, static_cast<size_t>(header))) return true;
    // A broken header keeps only the head, where the first EnterChunk
    // names what is wrong as it would in the whole.
    if (!HeadHolds(head.data(), std::min(head.size(), whole), whole))
      size = std::min(head.size(), whole);
    else
      inSteps = size > kWholeUpTo;
  } else if (first == kChunkCompressedMark && whole > head.size() && rawSize > kWholeUpTo) {
    // A large packed container: its packed bytes are read from the file
    // as the inflate in steps takes them.
    packedLeft_ = whole - head.size();
    size = head.size();
  }
  if (inSteps || packedLeft_ != 0) source_ = std::move(opened);
  if (inSteps) {
    if (!StartInSteps(size)) {
      Log("(%s) offset 0: no memory for %zu bytes\n", label_.c_str(), size);
      failed_ = true;
      return true;
    }
    std::memcpy(room_, head.data(), head.size());
    filled_ = head.size();
    broughtIn_ = head.size();
    reader_.Reset(room_, size, label_.c_str());
    BringIn(kWholeUpTo);
    return true;
  }
  fileData_ = static_cast<uint8_t*>(AllocFrom(block_, size > 0 ? size : 1));
  if (!fileData_) {
    Log("(%s) offset 0: no memory for %zu bytes\n", label_.c_str(), size);
    failed_ = true;
    return true;
  }
  // A large buffer's pages are brought in by one call rather than a fault
  // each as the read fills them.
  if (size >= kPrefaultFrom) platform::PrefaultForWrite(fileData_, size);
  const size_t fromHead = std::min(size, head.size());
  if (fromHead > 0) std::memcpy(fileData_, head.data(), fromHead);
  const size_t rest = size - fromHead;
  const size_t got = rest ? file.Read(fileData_ + fromHead, 1, rest) : 0;
  broughtIn_ = fromHead + got;
  if (got != rest) {
    Log("(%s) offset %zu: read error, %zu of %zu bytes read\n", label_.c_str(), fromHead + got, fromHead + got,
        size);
    failed_ = true;
    return true;
  }
  reader_.Reset(fileData_, size, label_.c_str());
  return true;
}

bool ChunkReader::ReadHead(FileStream& file, std::vector<uint8_t>& head, size_t n) {
  const size_t had = head.size();
  const size_t want = std::min(sourceSize_, n);
  if (want <= had) return true;
  head.resize(want);
  const size_t got = file.Read(head.data() + had, 1, want - had);
  if (got != want - had) {
    Log("(%s) offset %zu: read error in the first %zu bytes\n", label_.c_str(), had + got, want);
    failed_ = true;
    return false;
  }
  return true;
}

bool ChunkReader::HeadHolds(const uint8_t* head, size_t n, size_t whole) {
  ChunkReader probe;
  probe.reader_.Reset(head, n, "");
  probe.reader_.SetQuiet(true);
  probe.containerSize_ = whole;
  probe.open_ = true;
  return probe.CheckFirstWord() && probe.EnterChunk();
}

bool ChunkReader::InflatedHeadHolds(const uint8_t* packed, uint32_t packedSize, uint32_t rawSize,
                                    std::vector<uint8_t>& head) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  ZlibUseBlock(zs, block_);
  if (inflateInit(&zs) != Z_OK) return true;
  zs.next_in = const_cast<Bytef*>(packed);
  zs.avail_in = packedSize;
  // The first part, then (a long name) on to the header's end.
  size_t want = std::min<size_t>(rawSize, kPlainHeadBytes);
  bool inflated = true;
  for (int step = 0; step < 2 && inflated && head.size() < want; ++step) {
    const size_t had = head.size();
    head.resize(want);
    zs.next_out = head.data() + had;
    zs.avail_out = static_cast<uInt>(want - had);
    int result = Z_OK;
    while (result == Z_OK && zs.avail_out > 0) result = inflate(&zs, Z_NO_FLUSH);
    inflated = zs.avail_out == 0;
    want = static_cast<size_t>(std::min<uint64_t>(rawSize, TopHeaderBytes(head.data(), head.size())));
  }
  inflateEnd(&zs);
  return !inflated || HeadHolds(head.data(), head.size(), rawSize);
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
  broughtIn_ = 0;
  leftUnread_ = 0;
  open_ = true;
  if (buffer) {
    label_ = name ? name : "memory";
    sourceSize_ = size;
    containerSize_ = size;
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
  return CheckFirstWord() ? 0 : kDamaged;
}

bool ChunkReader::CheckFirstWord() {
  uint32_t first = 0;
  if (!reader_.PeekU32(&first)) {
    reader_.Fail("not a chunk container: %zu bytes", reader_.Size());
    return false;
  }
  if (first != kChunkStartMarker) {
    reader_.Fail("not a chunk container: first word 0x%08X", first);
    return false;
  }
  return true;
}

bool ChunkReader::Inflate() {
  reading_ = "the packed container's header";
  reader_.ReadU32();
  uint32_t rawSize = reader_.ReadU32();
  uint32_t packedSize = reader_.ReadU32();
  reading_ = nullptr;
  if (reader_.Failed()) return false;
  const std::string problem = PackedHeaderProblem(rawSize, packedSize);
  if (!problem.empty()) {
    reader_.Fail("%s", problem.c_str());
    return false;
  }
  const size_t packedStart = reader_.Offset();
  // A container whose top-level header is broken is not inflated past it:
  // its first part is kept, where the first word's check or the first
  // EnterChunk names what is wrong as they would in the whole.
  std::vector<uint8_t> head;
  // A large container's packed bytes may still wait in the file.
  const size_t packedHere = std::min<size_t>(packedSize, reader_.Size() - packedStart);
  const bool sound = InflatedHeadHolds(reader_.Data() + packedStart, packedHere, rawSize, head);
  if (sound && rawSize > kWholeUpTo) return StartInflatingInSteps(reader_.Data() + packedStart, packedHere, rawSize);
  const size_t size = sound ? rawSize : head.size();
  inflated_ = static_cast<uint8_t*>(AllocFrom(block_, size > 0 ? size : 1));
  if (!inflated_) {
    reader_.Fail("no memory for %zu inflated bytes", size);
    return false;
  }
  if (!sound) {
    std::memcpy(inflated_, head.data(), size);
  } else if (!ZlibInflate(reader_.Data() + packedStart, packedSize, inflated_, rawSize) &&
             !InflateWithZlib(reader_.Data(), packedStart, packedSize, rawSize)) {
    return false;
  }
  broughtIn_ += size;
  // The packed bytes are not read again.
  FreeFrom(block_, fileData_);
  fileData_ = nullptr;
  source_.reset();
  compressed_ = true;
  inflatedLabel_ = label_ + ", inflated";
  reader_.Reset(inflated_, size, inflatedLabel_.c_str());
  containerSize_ = rawSize;
  return true;
}

bool ChunkReader::StartInSteps(size_t size) {
  // Mapped rather than allocated: only the pages the container's bytes
  // are brought into cost memory, and the room goes back whole at Close.
  void* room = ::mmap(nullptr, size > 0 ? size : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  if (room == MAP_FAILED) return false;
  room_ = static_cast<uint8_t*>(room);
  roomBytes_ = size > 0 ? size : 1;
  filled_ = 0;
  inSteps_ = true;
  return true;
}

bool ChunkReader::StartInflatingInSteps(const uint8_t* packed, size_t packedHere, uint32_t rawSize) {
  if (!StartInSteps(rawSize)) {
    reader_.Fail("no memory for %u inflated bytes", rawSize);
    return false;
  }
  stream_ = new z_stream;
  std::memset(stream_, 0, sizeof *stream_);
  ZlibUseBlock(*stream_, block_);
  if (inflateInit(stream_) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
    reader_.Fail("zlib cannot start inflating");
    return false;
  }
  // Packed bytes read from a file are kept while the stream takes them;
  // a caller's buffer stays alive until Close.
  if (source_ != nullptr) {
    input_.assign(packed, packed + packedHere);
    packed = input_.data();
    FreeFrom(block_, fileData_);
    fileData_ = nullptr;
  }
  stream_->next_in = const_cast<Bytef*>(packed);
  stream_->avail_in = static_cast<uInt>(packedHere);
  compressed_ = true;
  inflatedLabel_ = label_ + ", inflated";
  reader_.Reset(room_, rawSize, inflatedLabel_.c_str());
  containerSize_ = rawSize;
  return BringIn(kWholeUpTo);
}

bool ChunkReader::BringIn(size_t end) {
  if (!inSteps_ || end <= filled_) return true;
  if (reader_.Failed()) return false;
  const size_t size = reader_.Size();
  const size_t target = std::min(size, std::max(end, filled_ + kStepBytes));
  if (target <= filled_) return true;
  if (stream_ != nullptr) return BringInPacked(target);
  const size_t got = source_ != nullptr ? source_->Read(room_ + filled_, 1, target - filled_) : 0;
  filled_ += got;
  broughtIn_ += got;
  if (filled_ < target) {
    reader_.Fail("read error, %zu of %zu bytes read", filled_, size);
    return false;
  }
  if (filled_ == size) source_.reset();
  return true;
}

bool ChunkReader::BringInPacked(size_t target) {
  z_stream& zs = *stream_;
  const size_t size = reader_.Size();
  bool readFailed = false;
  // The next piece of the packed bytes when the stream has taken those it
  // had.
  auto feed = [&] {
    if (zs.avail_in != 0 || packedLeft_ == 0 || source_ == nullptr) return true;
    const size_t n = std::min(packedLeft_, kPackedPiece);
    input_.resize(n);
    const size_t got = source_->Read(input_.data(), 1, n);
    broughtIn_ += got;
    packedLeft_ -= n;
    zs.next_in = input_.data();
    zs.avail_in = static_cast<uInt>(got);
    readFailed = got != n;
    return !readFailed;
  };
  zs.next_out = room_ + filled_;
  zs.avail_out = static_cast<uInt>(target - filled_);
  int result = Z_OK;
  while (result == Z_OK && zs.avail_out > 0 && feed()) result = inflate(&zs, Z_NO_FLUSH);
  const size_t produced = target - filled_ - zs.avail_out;
  filled_ += produced;
  broughtIn_ += produced;
  if (result == Z_OK && !readFailed && filled_ == size) {
    // The stream must end right here, where its checksum is checked.
    uint8_t extra = 0;
    zs.next_out = &extra;
    zs.avail_out = 1;
    while (result == Z_OK && zs.avail_out == 1 && feed()) result = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out == 0) {
      reader_.Fail("inflates to more than the stated %zu bytes", size);
      return false;
    }
  }
  if (readFailed) {
    reader_.Fail("read error in the packed bytes, %zu of %zu bytes inflated", filled_, size);
    return false;
  }
  if (result == Z_STREAM_END && filled_ != size) {
    reader_.Fail("inflates to %zu bytes, the header states %zu", filled_, size);
    return false;
  }
  if (result == Z_DATA_ERROR) {
    reader_.Fail("damaged zlib data (%s)", zs.msg ? zs.msg : "no detail");
    return false;
  }
  if (result == Z_BUF_ERROR) {
    reader_.Fail("zlib data ends early: %zu of %zu bytes inflated", filled_, size);
    return false;
  }
  if (result != Z_OK && result != Z_STREAM_END) {
    reader_.Fail("inflate failed with %d", result);
    return false;
  }
  if (result == Z_STREAM_END) {
    inflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
    source_.reset();
    input_.clear();
    input_.shrink_to_fit();
  }
  return true;
}

const uint8_t* ChunkReader::ContainerData() {
  if (inSteps_ && !BringIn(reader_.Size())) return nullptr;
  return reader_.Data();
}

bool ChunkReader::WalkTail() {
  // One chunk after another without recursion: a chain of nested chunks
  // is as deep as the data is long. What is walked is left unread, and
  // counts so as it is walked.
  const size_t depth = stack_.size();
  const size_t from = reader_.Offset();
  walking_ = true;
  while (!Failed()) {
    if (leftUnread_ + (reader_.Offset() - from) > kMostLeftUnread) {
      FailLeftUnread(leftUnread_ + (reader_.Offset() - from));
      break;
    }
    if (reader_.Remaining() < 4) {
      if (stack_.size() == depth) break;
      LeaveChunk();
      continue;
    }
    Need(4);
    uint32_t word = 0;
    if (!reader_.PeekU32(&word)) break;
    if (word == kChunkIntMarker) {
      Need(8);
      reader_.Skip(8);
    } else if (word == kChunkListEnd) {
      reader_.Skip(4);
    } else if (word == kChunkStartMarker) {
      EnterChunk();
    } else {
      reader_.Fail("%zu bytes left unread up to offset %zu are not items (0x%08X): a container this large is read "
                   "only as far as its items go",
                   reader_.Remaining(), reader_.Limit(), word);
    }
  }
  while (stack_.size() > depth) LeaveChunk();
  walking_ = false;
  leftUnread_ += reader_.Offset() - from;
  return !Failed();
}

bool ChunkReader::CountLeftUnread() {
  const Frame& frame = stack_.back();
  // A chunk left with nothing of its payload read is not taken: all of it
  // counts, header and end marker too, so that a run of empty chunks
  // counts as well.
  const bool untouched = reader_.Offset() == frame.dataStart;
  leftUnread_ += untouched ? frame.end - frame.start : reader_.Limit() - reader_.Offset();
  if (leftUnread_ <= kMostLeftUnread) return true;
  FailLeftUnread(leftUnread_);
  return false;
}

void ChunkReader::FailLeftUnread(size_t bytes) {
  reader_.Fail("%zu bytes of chunks and items left unread, more than the %zu a container may hold that its reader "
               "does not take",
               bytes, kMostLeftUnread);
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
  reading_ = "the header of a chunk";
  // The header's words up to the data marker, or with a name up to its
  // length.
  Need(24);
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
    } else {
      Need(size_t{length} + 8);
      if (const uint8_t* bytes = reader_.Take(length)) {
        if (bytes[length - 1] != 0)
          reader_.Fail("chunk name is not NUL-terminated");
        else
          name = reinterpret_cast<const char*>(bytes);
      }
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
  reading_ = nullptr;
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
  else if (topLevel && end > static_cast<uint64_t>(containerSize_) + 7)
    // Only the end padding (0 to 3 bytes) and the end marker may be missing.
    problem = "runs past the end of the data";
  if (problem) {
    reader_.Seek(start + 4);
    reader_.Fail("chunk size %u %s", size, problem);
    stack_.push_back(frame);
    return false;
  }

  frame.start = start;
  frame.dataStart = reader_.Offset();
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
  if (!walking_ && !Failed()) {
    const bool walked = inSteps_ && stack_.back().end > filled_;
    if (walked ? !WalkTail() : !CountLeftUnread()) {
      stack_.pop_back();
      return false;
    }
  }
  Frame frame = stack_.back();
  stack_.pop_back();
  if (Failed()) return false;
  if (inSteps_ && !BringIn(frame.end)) return false;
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
    Need(8);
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
  Need(4);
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
  Need(n);
  return reader_.ReadBytes(destination, n);
}

uint32_t ChunkReader::ReadU32() {
  if (Failed()) return 0;
  Need(4);
  return reader_.ReadU32();
}

float ChunkReader::ReadFloat() {
  if (Failed()) return 0.0f;
  Need(4);
  return reader_.ReadFloat();
}

const uint8_t* ChunkReader::ReadInPlace(size_t n) {
  if (Failed()) return nullptr;
  Need(n);
  return reader_.Take(n);
}

int ChunkReader::AtEnd() {
  uint32_t word;
  if (Failed()) return 1;
  Need(4);
  if (!reader_.PeekU32(&word)) return 1;
  return word == kChunkStartMarker ? 0 : 1;
}

uint32_t ChunkReader::GetChunkId() const {
  return stack_.empty() || Failed() ? 0 : stack_.back().id;
}

const char* ChunkReader::GetChunkName() const {
  return stack_.empty() || Failed() ? nullptr : stack_.back().name;
}

void ChunkReader::Describe(char* out, size_t size) const {
  // What was read, then the chunks it was in, innermost first.
  std::string what = reading_ ? reading_ : (stack_.empty() ? "the container" : "the data");
  for (auto frame = stack_.rbegin(); frame != stack_.rend() && what.size() < 200; ++frame) {
    what += frame == stack_.rbegin() && reading_ == nullptr ? " of chunk " : " in chunk ";
    what += std::to_string(frame->id);
    if (frame->name != nullptr) {
      what += ' ';
      AppendName(what, frame->name);
    }
  }
  std::snprintf(out, size, "%s", what.c_str());
}
