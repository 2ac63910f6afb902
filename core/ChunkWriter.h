#pragma once
// Builds a chunk container into a file or into memory, optionally stored
// zlib-compressed:
//
//   writer.Open("Database\\game.bdb", compress, 0);
//   writer.BeginChunk(0, "root"); writer.WriteInt(n); ... writer.EndChunk();
//   if (writer.Close() != 0) ...   // nothing was replaced
//
// The container is collected in memory. A file target is written when the
// writer is closed: into a temporary file in the same folder that is then
// renamed over the target, so a failed or interrupted save leaves the old file
// as it was. Misuse (items outside the chunk, a second top-level chunk,
// chunks left open) and write or zlib errors fail the writer with a log line;
// Close then replaces nothing and returns nonzero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileStream.h"
#include "core/ZlibStreams.h"
#include "platform/ReplacingFile.h"

class MemoryBlock;

class ChunkWriter {
public:
  static constexpr int kWriteFailed = 2;

  // block (may be null: the system heap) holds the buffers.
  explicit ChunkWriter(MemoryBlock* block = nullptr);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Returns 0, or 1 when the file cannot be created. With inMemory the name
  // is only a label.
  int Open(const char* name, int compress, int inMemory);
  // Opens a writer that keeps nothing and only measures: the container's
  // size (Written) and every chunk's (ChunkSizes), for PlanChunks of a
  // writer that is then given the same items. Close it as any writer.
  void OpenMeasuring();
  bool Measuring() const { return measuring_; }
  // A measuring writer's chunk sizes, in the order the chunks began
  // (ChunkCount of them).
  const uint32_t* ChunkSizes() const { return sizes_.data(); }
  size_t ChunkCount() const { return sizes_.size(); }
  // Tells a writer opened on a file with compression, before its first
  // item, the sizes of the count chunks it will be given (a measuring
  // writer's ChunkSizes for the same items): each chunk's size goes in at its start,
  // so the container's bytes are final as they are written, and a large
  // container is deflated on other threads while it is written (the same
  // bytes as Compress makes). Should a chunk's size turn out otherwise, the
  // plan is dropped and the container is written and compressed as without
  // one. Ignored by any other writer.
  void PlanChunks(const uint32_t* sizes, size_t count);
  // Whether Close waits for the bytes to reach the disk before the new file
  // replaces the old (the default). A file that can be made again from its
  // sources, as a compiled script can, need not wait: the replacement stays
  // whole for readers, and a file a crash left damaged is refused by its
  // reader and made again.
  void SetDurable(bool durable) { file_.SetDurable(durable); }

  void BeginChunk(uint32_t id, const char* name = nullptr);
  void EndChunk();
  void WriteInt(int32_t value);
  void WriteEnd();
  void WriteBytes(const void* source, size_t n);
  void WriteU32(uint32_t value) { WriteBytes(&value, 4); }
  void WriteFloat(float value) { WriteBytes(&value, 4); }

  // Compresses the finished container into the target (only when compress
  // was asked; Close does it otherwise). Returns 0 on success.
  int Compress();
  // Compresses the n bytes of a finished plain container (what an
  // uncompressed writer holds) into the bytes of a compressed container,
  // the same a compressing writer makes, in one buffer from `block` (the
  // system heap when null; release it with FreeFrom), a large input on the
  // given threads (see ZlibDeflate). Returns 0, -1 when out of memory, else
  // the failed deflate's result. Reads `data` only.
  static int Pack(MemoryBlock* block, const void* data, size_t n, uint8_t** out, size_t* outSize,
                  DeflateThreads threads);
  // The threads a large container is compressed on (up to the machine's
  // processors unless set otherwise); the bytes are the same either way.
  void SetDeflateThreads(DeflateThreads threads) { threads_ = threads; }
  // A hint: about bytes more bytes will be written, so the container is
  // grown once rather than step by step.
  void Reserve(size_t bytes);
  // The container's bytes written so far (the chunks still open included).
  size_t Written() const { return Offset(); }
  // An in-memory writer without compression: the bytes written so far move
  // to the start of buffer (capacity bytes, lent by the caller, which keeps
  // it alive until Close and must not overlap the writer's own), and the
  // container goes on in it: for a caller whose data are read for the last
  // time as they are written, so the container takes their memory rather
  // than fresh pages. Past capacity the container is copied out as it
  // grows. False (nothing changes) when that is not possible.
  bool MoveInto(void* buffer, size_t capacity);
  // Takes the bytes of a finished container (plain or compressed, made by
  // another writer in memory) as the whole content of a file writer opened
  // without compression. 0, or nonzero on misuse or a failed write.
  int PutFinished(const void* bytes, size_t size);
  // Takes the n bytes of a finished plain container (made by another
  // writer in memory) as the content of a file writer opened with
  // compression, and compresses them straight into the file (the same bytes
  // a compressing writer makes of that container): no compressed copy is
  // held in memory. `bytes` must stay readable until this returns. 0, or
  // nonzero on misuse, a failed deflate or a failed write.
  int PackFinished(const void* bytes, size_t n);
  // An in-memory target's data and the length of the finished data: the
  // compressed file's length after Compress, else the top-level chunk's
  // size. Valid until Close.
  const uint8_t* GetBuffer() const;
  // An in-memory writer without compression: hands over the finished
  // container's buffer (GetSize() bytes from the writer's block; free it
  // with FreeFrom) rather than have it copied; null when there is none.
  // Close is still called.
  uint8_t* TakeBuffer();
  size_t GetSize() const { return size_; }

  // Compresses when asked and not done, writes a file target and releases
  // everything. 0 on success; nonzero when the writer failed (a file target
  // is then left untouched).
  int Close();

  bool Failed() const { return failed_; }
  int Depth() const { return static_cast<int>(open_.size()); }

private:
  void ResetChunks(bool measuring);
  size_t Offset() const { return measuring_ ? measured_ : collect_.DataSize(); }
  void Append(const void* data, size_t n);
  void DropPlan();
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool WriteTargetFile();
  int CompressBytes(const uint8_t* data, size_t n);

  MemoryBlock* block_;
  FileStream collect_;  // the container as it is built
  FileStream target_;   // the compressed form of an in-memory target
  platform::ReplacingFile file_;  // a file target's own temporary file
  std::vector<size_t> open_;  // start offsets of the open chunks
  std::vector<size_t> openIndex_;  // and their places in the order chunks began
  size_t begun_ = 0;  // chunks begun
  std::vector<uint32_t> sizes_;  // the chunks' sizes: measured, or planned
  size_t measured_ = 0;
  bool measuring_ = false;
  bool planned_ = false;
  DeflateStream stream_;  // a planned container's deflate, as it is written
  size_t streamSize_ = 0;  // the container's planned size
  size_t nextAdvance_ = 0;  // where the next segment of the stream ends
  std::string label_;
  size_t size_ = 0;
  DeflateThreads threads_ = DeflateThreads::kMachine;
  bool compress_ = false;
  bool compressed_ = false;
  bool inMemory_ = false;
  bool topLevelDone_ = false;
  bool isOpen_ = false;
  bool failed_ = false;
};
