#pragma once
// Reads a chunk container, plain or zlib-compressed, from a file or from a
// memory buffer, and walks it chunk by chunk:
//
//   reader.Open(...); reader.EnterChunk();           // the top-level chunk
//   while (!reader.AtEnd()) { reader.EnterChunk(); ...; reader.LeaveChunk(); }
//   reader.ReadEnd(); reader.LeaveChunk();
//   if (reader.Failed()) ...                          // damaged file
//
// The whole container is held in memory (a compressed one is inflated at
// Open, or as it is read: see SetInflateAsRead). Every read is checked against the current chunk and the data
// present; the markers are verified. Anything that does not fit fails the
// reader: one log line "(file) offset N: what was wrong", and from then on
// every read gives 0 or nothing, AtEnd gives 1 and GetChunkId 0, so a loader's
// loops end by themselves. Callers check Failed() before using what they read.
//
// One tolerance: a container that stops inside the top-level chunk's end
// padding or end marker (after its last item) reads as a complete one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "platform/MappedFile.h"

class MemoryBlock;
class SegmentedInflater;

class ChunkReader {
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
  // For a reader that reads the whole container and takes its large
  // payloads with ReadBytesOnce (a database load), set before Open: a large
  // compressed container is then inflated as it is read, each large payload
  // straight into its destination on several processors and only the rest
  // into the reader's copy, so the inflated container is never written
  // whole. Its checksum is checked when the top-level chunk is left, which
  // fails the reader on a damaged stream as Open does otherwise.
  void SetInflateAsRead(bool on) { inflateAsRead_ = on; }
  void Close();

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
  // ReadBytes for a large payload the caller will not ask for again: from a
  // mapped file it is read straight into destination; of an inflated
  // container its memory is handed back.
  bool ReadBytesOnce(void* destination, size_t n);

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
    size_t end = 0;
    size_t parentLimit = 0;
    uint32_t id = 0;
    const char* name = nullptr;
  };

  bool LoadFile(const char* name, const char* subdirectory);
  bool Inflate();
  // The whole stream in one go into inflated_ (reader_ on the packed bytes).
  bool InflateWhole();
  // Inflate-as-read: makes [offset, offset + n) of the container readable
  // (inflates the segments it touches that are not in inflated_); false
  // when the reader failed.
  bool Ready(size_t offset, size_t n) {
    return !asRead_ || (offset >= readyBegin_ && offset + n <= readyEnd_) || InflateForRead(offset, n);
  }
  bool InflateForRead(size_t offset, size_t n);
  // ReadBytesOnce of an inflate-as-read container; false when it was not
  // done here (the caller reads as usual).
  bool InflateStraightInto(void* destination, size_t n);
  // After a segment failed: the stream inflated in one go, which names what
  // is wrong; on success reading goes on from the whole inflated container.
  bool LeaveInflateAsRead();
  // When the top-level chunk is left: every segment inflated and the
  // checksum checked.
  bool FinishInflateAsRead();
  // Fails the reader, once, when the mapped file was cut short under it.
  bool FileCutShort();
  // Makes the inflated container of rawSize bytes the one read from, and
  // lets the packed bytes go.
  void TakeInflated(uint32_t rawSize);
  void FreeBuffers();

  MemoryBlock* block_;
  ByteReader reader_;
  std::vector<Frame> stack_;
  std::string label_;
  std::string inflatedLabel_;
  uint8_t* fileData_ = nullptr;
  platform::MappedFile mapped_;  // a large file is mapped rather than copied
  uint8_t* inflated_ = nullptr;
  // Whether the packed stream lies in the mapped file, whose pages can be
  // given back as they are inflated.
  bool PackedIsMapped() const { return mapped_.Data() != nullptr && packedSource_ == mapped_.Data(); }
  // The packed stream, while it is inflated as read.
  std::unique_ptr<SegmentedInflater> segments_;
  std::vector<uint8_t> inBuffer_;  // the segments inflated_ holds
  const uint8_t* packedSource_ = nullptr;  // what reader_ read before
  size_t packedSourceSize_ = 0;
  size_t packedStart_ = 0;
  size_t packedSize_ = 0;
  uint32_t rawSize_ = 0;
  size_t readyBegin_ = 0, readyEnd_ = 0;  // a stretch of inflated_ that is there
  bool inflateAsRead_ = false;
  bool asRead_ = false;
  bool compressed_ = false;
  bool open_ = false;
  bool failed_ = false;
  bool cutNoted_ = false;
};
