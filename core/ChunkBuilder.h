#pragma once
// Builds one chunk container in memory (the layout is in ChunkFormat.h):
//
//   builder.Start("label");
//   builder.BeginChunk(0, "root"); builder.WriteInt(n); ... builder.EndChunk();
//   if (builder.Finished()) use(builder.Data(), builder.Size());
//
// Each chunk's size is filled in when it ends. Bytes its writer supplies
// itself when the container goes out (Defer) are counted in the chunks'
// sizes but not held: the bytes held are then the container less those
// runs. Misuse (items outside the
// chunk, a second top-level chunk, EndChunk without a chunk) and running out
// of memory fail the builder with one log line "(label) ChunkWriter: what";
// every later item is then ignored. Where the bytes go afterwards (a file,
// a buffer, packed or not) is ChunkWriter's business.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileStream.h"

class MemoryBlock;

class ChunkBuilder {
public:
  // block (may be null: the system heap) holds the container.
  explicit ChunkBuilder(MemoryBlock* block = nullptr) : bytes_(block) {}
  ChunkBuilder(const ChunkBuilder&) = delete;
  ChunkBuilder& operator=(const ChunkBuilder&) = delete;

  // Drops any earlier container and starts an empty one; label names it in
  // log lines.
  void Start(const std::string& label);
  // Frees the container.
  void Release();

  void BeginChunk(uint32_t id, const char* name = nullptr);
  void EndChunk();
  void WriteInt(int32_t value);
  void WriteEnd();
  void WriteBytes(const void* source, size_t n);
  // n bytes of the container that are not held here: the writer supplies
  // them where the run lies, after the bytes held before it.
  void Defer(size_t n);
  // Starts a container that is finished already, n bytes that the writer
  // supplies whole (one deferred run).
  void StartFinished(const std::string& label, size_t n);

  // A run of deferred bytes: it lies after the first `held` bytes held.
  struct DeferredRun {
    size_t held;
    size_t bytes;
  };
  const std::vector<DeferredRun>& Deferred() const { return deferred_; }

  // A hint: about bytes more bytes will be written.
  void Reserve(size_t bytes) { bytes_.Reserve(bytes); }
  // Hands over the container's buffer (Size() bytes from the builder's
  // block; free it with FreeFrom); null when it is not finished or holds
  // less than the container (deferred runs).
  uint8_t* TakeData();

  // Logs "(label) ChunkWriter: message" and fails the builder (once).
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool Failed() const { return failed_; }
  // Whether the top-level chunk has ended.
  bool Finished() const { return finished_; }
  int Depth() const { return static_cast<int>(open_.size()); }
  // The container's bytes written so far, the open chunks and deferred
  // runs included.
  size_t Written() const { return bytes_.DataSize() + deferredBytes_; }
  // The bytes held (HeldSize() of them): the container less its deferred
  // runs.
  const uint8_t* Data() const { return bytes_.Data(); }
  size_t HeldSize() const { return bytes_.DataSize(); }
  // The finished container's size (the top-level chunk's), else 0.
  size_t Size() const { return finished_ ? size_ : 0; }
  const std::string& Label() const { return label_; }

private:
  // Refuses an item outside every chunk; true when it may be written.
  bool InsideChunk(const char* what);
  void Append(const void* data, size_t n);

  // An open chunk: where it starts in the container and where its bytes
  // held start.
  struct OpenChunk {
    size_t start;
    size_t held;
  };

  FileStream bytes_;
  std::vector<OpenChunk> open_;
  std::vector<DeferredRun> deferred_;
  size_t deferredBytes_ = 0;
  std::string label_;
  size_t size_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};
