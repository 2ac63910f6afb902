#pragma once
// Writes a chunk container into a file or into memory, plain or packed
// (zlib-compressed):
//
//   writer.Open("Database\\game.bdb", compress, 0);
//   writer.BeginChunk(0, "root"); writer.WriteInt(n); ... writer.EndChunk();
//   if (writer.Close() != 0) ...   // nothing was replaced
//
// Three parts, one after the other: a ChunkBuilder collects the container in
// memory; once the top-level chunk is finished, a packing writer packs it
// (the header words and one zlib stream); a file target is written
// when the writer is closed, into a temporary file beside the target that is
// then renamed over it, so a failed or interrupted save leaves the old file
// as it was. A packing file writer given runs of bytes in pieces
// (WriteFromSource) reads them where they lie at Close; a container of
// kStreamFrom bytes or more packed at the fastest level (a compiled
// script's) is packed at Close as a stream written to the temporary file
// piece by piece, so that with its long runs given in pieces it is never
// whole in memory, nor are its packed bytes. Misuse and write or zlib errors fail the writer with a log
// line; Close then replaces nothing and returns kWriteFailed.
//
// The writer is always in one of the ChunkWriterState states below; each
// call checks that the state allows it (misuse fails the writer), and debug
// builds assert after every call that what the writer holds fits its state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ChunkBuilder.h"
#include "core/ZlibStreams.h"
#include "platform/ReplacingFile.h"

class MemoryBlock;

enum class ChunkWriterState : uint8_t {
  kClosed,    // not open: nothing held
  kBuilding,  // open: the container is being written (its top-level chunk not finished)
  kFinished,  // the top-level chunk is finished: the plain container is whole
  kPacked,    // a packing writer's container is packed (Compress, PackFinished)
  kFailed,    // misuse or an error was logged: nothing more is written, Close replaces nothing
};

class ChunkWriter {
public:
  static constexpr int kWriteFailed = 2;
  // The smallest container a file writer packing at the fastest level
  // packs as a stream, with zlib's deflate (which takes half as long again
  // as the one call that packs a container whole, and packs the default
  // level several times slower: a file packed that way is packed whole).
  static constexpr size_t kStreamFrom = size_t{1} << 20;
  // Where the bytes of a run given in pieces lie from offset on, and
  // *length how many (at least one); null when they cannot be had.
  using PieceSource = std::function<const uint8_t*(size_t offset, size_t* length)>;

  // block (may be null: the system heap) holds the buffers.
  explicit ChunkWriter(MemoryBlock* block = nullptr);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Returns 0, or 1 when the file cannot be created. With inMemory the name
  // is only a label. compress: the container is packed.
  int Open(const char* name, int compress, int inMemory);
  // Whether Close waits for the bytes to reach the disk before the new file
  // replaces the old (the default). A file that can be made again from its
  // sources, as a compiled script can, need not wait: the replacement stays
  // whole for readers, and a file a crash left damaged is refused by its
  // reader and made again.
  void SetDurable(bool durable) { file_.SetDurable(durable); }
  // How hard the container is packed (the smallest stream unless set; see
  // ZlibPacking).
  void SetPacking(ZlibPacking packing) { packing_ = packing; }

  // The container's items (see ChunkBuilder).
  void BeginChunk(uint32_t id, const char* name = nullptr);
  void EndChunk();
  void WriteInt(int32_t value);
  void WriteEnd();
  void WriteBytes(const void* source, size_t n);
  void WriteU32(uint32_t value) { WriteBytes(&value, 4); }
  void WriteFloat(float value) { WriteBytes(&value, 4); }
  // n bytes given in pieces by source, in order. A packing file writer
  // leaves the run where it lies and reads it at Close, as it packs
  // (source and what it reads stay valid until then); any other writer
  // copies the bytes in now.
  void WriteFromSource(size_t n, const PieceSource& source);
  // The source of n bytes that lie whole at bytes.
  static PieceSource Whole(const void* bytes, size_t n);

  // Packs the finished container (only when compress was asked; Close does
  // it otherwise, and always for a container with runs left where they
  // lie). Returns 0 on success.
  int Compress();
  // A hint: about bytes more bytes will be written, so the container is
  // grown once rather than step by step.
  void Reserve(size_t bytes) { builder_.Reserve(bytes); }
  // The container's bytes written so far (the chunks still open included).
  size_t Written() const { return builder_.Written(); }
  // Takes the n bytes of a finished plain container as the content of a
  // file writer opened with packing, and packs them into the bytes a
  // packing writer makes of that container: here, or at Close for a stream
  // (kStreamFrom; `bytes` is then read until Close). 0, or nonzero on
  // misuse or a failed deflate.
  int PackFinished(const void* bytes, size_t n);
  // An in-memory target's bytes: the packed container after Compress (null
  // before), else the plain one. Valid until Close.
  const uint8_t* GetBuffer() const;
  // An in-memory writer without packing: hands over the finished
  // container's buffer (GetSize() bytes from the writer's block; free it
  // with FreeFrom) rather than have it copied; null when there is none.
  // Close is still called.
  uint8_t* TakeBuffer();
  // The packed container's length once packed, else the top-level chunk's
  // size (0 before it is finished).
  size_t GetSize() const;
  // The plain container the writer packed last (Compress, PackFinished,
  // or Close): its length and its CRC-32 (zlib's crc32); 0 before.
  size_t ContainerSize() const { return containerSize_; }
  uint32_t ContainerCrc() const { return containerCrc_; }

  // Packs when asked and not done, writes a file target and releases
  // everything. 0 on success; kWriteFailed when the writer failed (a file
  // target is then left untouched).
  int Close();

  // What a failed Close did to a file target, as a save's message says it
  // (platform::ReplacingFile::Outcome), and whether the new file is in
  // place all the same (only its folder could not be synced).
  const char* Outcome() const { return file_.Outcome(); }
  bool InPlace() const { return file_.InPlace(); }

  ChunkWriterState State() const { return state_; }
  bool Failed() const { return state_ == ChunkWriterState::kFailed; }
  int Depth() const { return builder_.Depth(); }

private:
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // After an item: the builder's failure or finished top-level chunk.
  void FollowBuilder();
  // Packs `data` into packed_ and enters kPacked; false (failed) otherwise.
  bool PackInto(const uint8_t* data, size_t n);
  void WriteTargetFile();
  // Hands the container's bytes to take in order, those held and the
  // runs' pieces; false (failed) when a run's bytes cannot be had or take
  // says false.
  bool ForEachPiece(const std::function<bool(const uint8_t*, size_t)>& take);
  // Close for a stream: packs the container into the file target piece by
  // piece, and commits it.
  void StreamTargetFile();
  // Whether Close packs the container as a stream (see kStreamFrom).
  bool Streams() const {
    return compress_ && !inMemory_ && packing_ == ZlibPacking::kFastest && builder_.Size() >= kStreamFrom;
  }
  // Close for a container with runs left where they lie that is not packed
  // as a stream: gathers it whole and packs it in one call.
  bool PackGathered();
  // At Close: fails the writer unless its top-level chunk is finished.
  void FailUnfinished();
  void Release();
  // Whether what the writer holds fits its state (asserted in debug builds).
  bool StateHolds() const;

  MemoryBlock* block_;
  ChunkBuilder builder_;
  platform::ReplacingFile file_;  // a file target's own temporary file
  uint8_t* packed_ = nullptr;     // the packed container, inside packedRoom_
  void* packedRoom_ = nullptr;    // from block_
  size_t packedSize_ = 0;
  std::vector<PieceSource> sources_;  // those of the builder's deferred runs
  size_t containerSize_ = 0;
  uint32_t containerCrc_ = 0;
  std::string label_;
  ChunkWriterState state_ = ChunkWriterState::kClosed;
  bool compress_ = false;
  bool inMemory_ = false;
  ZlibPacking packing_ = ZlibPacking::kSmallest;
};
