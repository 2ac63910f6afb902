#pragma once
// Reads a chunk container, plain or zlib-compressed, from a file or from a
// memory buffer, and walks it chunk by chunk:
//
//   reader.Open(...); reader.EnterChunk();           // the top-level chunk
//   while (!reader.AtEnd()) { reader.EnterChunk(); ...; reader.LeaveChunk(); }
//   reader.ReadEnd(); reader.LeaveChunk();
//   if (reader.Failed()) ...                          // damaged file
//
// The whole container is held in memory: a file of up to 32 MiB is read at
// Open, and a compressed container of up to 32 MiB inflated there in one
// go. A larger one is read or inflated that far at Open and on in steps as
// the reads reach further (into room mapped for its whole size, of which
// only what is brought in costs memory); a chunk left with bytes unread
// past what is brought in is walked to its end as items (ints, list ends,
// chunks), and anything else there fails the reader. So a file that states
// far more than its content fills is refused where the walk meets what is
// not content, at a cost of some tens of MiB whatever it states. Its head is read first:
// a file whose first word is no container's is refused from its first
// bytes, a plain one is read on only when the top-level chunk's header in
// its head holds, and then only as far as that chunk goes; a packed one is
// read on only when the sizes it states hold (a raw size a stream of its
// packed size can give, a packed size a stream of its raw size can need),
// then its first part is inflated and the top-level chunk's header checked
// there, and only a sound one is inflated whole, into exactly the raw size
// stated. With a broken header only the head is kept: the first EnterChunk
// fails there as it would in the whole. Every read is checked against the current chunk and the data
// present; the markers are verified. Anything that does not fit fails the
// reader: one log line "(file) offset N: what was wrong" (a read that runs
// short names the chunks it was in), and from then on
// every read gives 0 or nothing, AtEnd gives 1 and GetChunkId 0, so a loader's
// loops end by themselves. Callers check Failed() before using what they read.
//
// One tolerance: a container that stops inside the top-level chunk's end
// padding or end marker (after its last item) reads as a complete one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/ChunkFormat.h"

class FileStream;
class MemoryBlock;
struct z_stream_s;

class ChunkReader : private ByteReaderContext {
public:
  // Open results beside FileStream::Open's 1 (cannot open the file).
  static constexpr int kDamaged = 4;

  // block (may be null: the system heap) holds the file and inflated buffers.
  explicit ChunkReader(MemoryBlock* block = nullptr);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // Without a buffer: opens the file name in subdirectory ("rb", names with
  // "\" and any case). With a buffer: reads size bytes of it, which must stay
  // alive until Close; name is the label of log lines. Returns 0, 1 when the
  // file cannot be opened, kDamaged when it is not a readable container.
  int Open(const char* name, const char* subdirectory = nullptr, const void* buffer = nullptr,
           size_t size = 0);
  void Close();
  // The most bytes a container opened from now on may hold, read or
  // inflated (kMaxContainerSize unless set lower): a reader of a container
  // that is always small refuses a large one from its first bytes, before
  // reading or inflating it.
  void SetSizeLimit(size_t bytes) { sizeLimit_ = bytes < kMaxContainerSize ? bytes : kMaxContainerSize; }

  // The whole container as it is read (a packed one inflated): valid from
  // a successful Open until Close. A large container is brought in whole
  // first; null when that fails.
  const uint8_t* ContainerData();
  size_t ContainerSize() const { return reader_.Size(); }
  // The bytes read from the file or inflated so far since Open: what the
  // container has cost.
  size_t BytesBroughtIn() const { return broughtIn_; }

  // Reads the header of the next chunk and makes it current. Always pairs
  // with a LeaveChunk, even when it fails.
  bool EnterChunk();
  // Skips the rest of the current chunk and its end marker; the parent
  // becomes current.
  bool LeaveChunk();

  // An int item; 0 on failure. out (optional) receives the same value.
  int32_t ReadInt(int32_t* out = nullptr);
  // An int item that counts elements of elemSize bytes still to come in this
  // chunk: checked against max and the bytes left. 0 (and a failed reader)
  // when it does not fit.
  uint32_t ReadCount(size_t elemSize, uint32_t max, const char* what);
  // An end-of-list item.
  bool ReadEnd();
  // n raw bytes; on failure destination is zero-filled.
  bool ReadBytes(void* destination, size_t n);
  uint32_t ReadU32();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  float ReadFloat();
  // n raw bytes in place (valid until Close), or null.
  const uint8_t* ReadInPlace(size_t n);
  // 1 when the next word is not a chunk start marker (or nothing is left, or
  // the reader failed); consumes nothing.
  int AtEnd();
  // The current chunk's identifier, 0 without one.
  uint32_t GetChunkId() const;
  // The current chunk's name, null without one; valid until Close.
  const char* GetChunkName() const;

  bool Failed() const { return failed_ || reader_.Failed(); }
  // Fails the reader from a format check: logs "(file) offset N: message".
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Bytes left in the current chunk's payload (or the data at top level).
  size_t Remaining() const { return Failed() ? 0 : reader_.Remaining(); }
  size_t Offset() const { return reader_.Offset(); }
  int Depth() const { return static_cast<int>(stack_.size()); }
  bool IsCompressed() const { return compressed_; }
  bool IsOpen() const { return open_; }
  const char* Label() const { return label_.c_str(); }

private:
  struct Frame {
    size_t start = 0;
    size_t dataStart = 0;
    size_t end = 0;
    size_t parentLimit = 0;
    uint32_t id = 0;
    const char* name = nullptr;
  };

  // The bytes of a plain container read at least, so that a damaged
  // header is named as a whole file would name it.
  static constexpr size_t kPlainHeadBytes = 4096;

  bool LoadFile(const char* name, const char* subdirectory);
  // Reads the file's first n bytes, or as many as it holds, into head; false
  // (logged) on a read error.
  bool ReadHead(FileStream& file, std::vector<uint8_t>& head, size_t n);
  // Whether a container whose first n bytes are head, of whole bytes in
  // all, starts with a sound top-level chunk header (a quiet probe reader
  // over the head).
  static bool HeadHolds(const uint8_t* head, size_t n, size_t whole);
  // HeadHolds for a packed container, its stream inflated into head only as
  // far as the top-level chunk's header goes. A stream that fails there
  // counts as sound: the whole inflate names the damage.
  bool InflatedHeadHolds(const uint8_t* packed, uint32_t packedSize, uint32_t rawSize, std::vector<uint8_t>& head);
  // Fails the reader unless the data starts with a chunk start marker.
  bool CheckFirstWord();
  void Describe(char* out, size_t size) const override;
  // How many bytes of the source to read, from its first head bytes.
  size_t BytesToRead(const uint8_t* header, size_t head) const;
  // What is wrong with a packed container's sizes, "" when nothing.
  std::string PackedHeaderProblem(uint32_t rawSize, uint32_t packedSize) const;
  bool Inflate();
  // Names what is wrong with a stream libdeflate refused, from zlib's
  // inflate of it into inflated_ (which it fills when zlib takes it after
  // all).
  bool InflateWithZlib(const uint8_t* packed, size_t packedStart, uint32_t packedSize, uint32_t rawSize);
  // A large container is brought in as it is walked (see the .cpp): room
  // mapped for its whole size, its first part read or inflated at Open.
  bool StartInSteps(size_t size);
  bool StartInflatingInSteps(const uint8_t* packed, size_t packedHere, uint32_t rawSize);
  // Makes the container's bytes up to end (at most its size) readable: a
  // step at least is read or inflated. False (the reader failed) when the
  // source fails.
  bool BringIn(size_t end);
  bool BringInPacked(size_t target);
  // Makes the next n bytes from the reading position readable.
  void Need(size_t n) {
    const size_t at = reader_.Offset();
    if (inSteps_ && (at >= filled_ || n > filled_ - at)) BringIn(at + std::min(n, reader_.Remaining()));
  }
  // Skips to the end of a chunk of a container brought in in steps: what
  // the loader left unread there is walked as items (ints, list ends,
  // chunks), so that a stated size no content fills is refused as it is
  // met rather than brought in whole.
  bool WalkTail();
  // Adds what the loader leaves unread of the current chunk (all of it
  // when it read none of its payload) to what it left before; fails the
  // reader when that passes what a container may leave unread.
  bool CountLeftUnread();
  void FailLeftUnread(size_t bytes);
  void FreeBuffers();

  MemoryBlock* block_;
  ByteReader reader_;
  std::vector<Frame> stack_;
  std::string label_;
  std::string inflatedLabel_;
  uint8_t* fileData_ = nullptr;  // a file's bytes as read
  uint8_t* inflated_ = nullptr;  // a compressed container, inflated
  size_t sourceSize_ = 0;        // the file's length or the buffer's size
  size_t containerSize_ = 0;     // the container's bytes in all (a probe holds fewer)
  const char* reading_ = nullptr;  // what a read in progress is for beside its chunk
  size_t sizeLimit_ = kMaxContainerSize;
  // A container brought in in steps: its mapped room, how much of it holds
  // the container's bytes, the file it is read from (plain, or the packed
  // bytes that still wait there) and the inflate in progress.
  bool inSteps_ = false;
  uint8_t* room_ = nullptr;
  size_t roomBytes_ = 0;
  size_t filled_ = 0;
  size_t broughtIn_ = 0;
  // The bytes its loader left unread so far (see CountLeftUnread), and
  // whether a tail is being walked (which counts what it walks itself).
  size_t leftUnread_ = 0;
  bool walking_ = false;
  std::unique_ptr<FileStream> source_;
  size_t packedLeft_ = 0;  // packed bytes still in the file
  std::vector<uint8_t> input_;
  z_stream_s* stream_ = nullptr;
  bool compressed_ = false;
  bool open_ = false;
  bool failed_ = false;
};
