#pragma once
// One stream type for files on disk and growable buffers in memory, with the
// same read, write and seek operations.
//
// Files are opened by a small mode number:
//   1 "w+"  2 "a+"  3 "r"   (text: reads turn CR LF into LF)
//   4 "wb+" 5 "ab+" 6 "rb"  (binary)
// and a kind: 0 the path as given, 1 relative to the start directory, 2 a
// memory buffer (no file). Names may use "\" and any letter case.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class MemoryBlock;

class FileStream {
public:
  enum Kind : int32_t { kPlainPath = 0, kStartRelative = 1, kMemory = 2 };
  static constexpr size_t kLineBufferSize = 1024;
  static constexpr size_t kMinMemoryCapacity = 8192;

  // block (may be null: the system heap) owns the memory buffer.
  explicit FileStream(MemoryBlock* block = nullptr);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // 0 on success, 1 when nothing could be opened (the stream stays closed).
  // A name that leads to a pipe, a device, a socket or a folder is refused
  // without waiting on it, with a log line saying what it is.
  int Open(const char* name, int mode, int kind, const char* subdirectory = nullptr);
  // 0, or 2 when closing the file fails. Frees an owned memory buffer.
  int Close();

  // Files: whole items read/written. Memory: bytes copied; bytes that are
  // already where they are written (source is Data() + Position(), as in
  // lent room the caller filled ahead) are taken as they are.
  size_t Read(void* destination, size_t size, size_t count);
  size_t Write(const void* source, size_t size, size_t count);
  // origin 0 start, 1 position, 2 end. Files: the seek result (0 on success);
  // another origin returns 0 without moving. Memory: always 0, the position
  // clamped to [0, data size].
  int Seek(long offset, int origin);
  // The current position, or -1 when closed.
  long Tell() const;
  // The length of the file or the memory data, or -1 when closed.
  long Length() const;

  // Makes this a memory stream reading data (not owned, not freed) from 0.
  // A later write copies it into an owned buffer first.
  void AttachBuffer(const void* data, size_t size);

  // Formats at most 1023 characters and writes them. Returns the bytes
  // written.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Line readers into a buffer of kLineBufferSize bytes; 0 for a line, 3 at
  // the end. ReadConfigLine skips lines starting with ";" or "//" and strips
  // trailing LF, CR, backspace and tab; ReadLine skips nothing and keeps tabs.
  int ReadConfigLine(char* buffer);
  int ReadLine(char* buffer);

  bool IsOpen() const { return file_ != nullptr || memoryOpen_; }
  int32_t GetKind() const { return kind_; }
  int Mode() const { return mode_; }
  FILE* Handle() const { return file_; }
  const char* Path() const { return path_; }
  MemoryBlock* Block() const { return block_; }

  // Memory streams: makes room for bytes more bytes after the position, so
  // that writing them copies nothing already written; false when the block
  // cannot supply it (nothing changes then).
  bool Reserve(size_t bytes);
  // Memory streams: hands the owned buffer (DataSize() bytes from Block();
  // free it with FreeFrom) to the caller and leaves the stream empty; null
  // when the stream does not own its data.
  uint8_t* TakeData();

  // Memory streams: the data, its size, the capacity of the owned buffer and
  // the position.
  uint8_t* Data() const { return const_cast<uint8_t*>(data_); }
  size_t DataSize() const { return dataSize_; }
  size_t Capacity() const { return capacity_; }
  size_t Position() const { return position_; }

private:
  bool IsTextMode() const { return mode_ >= 1 && mode_ <= 3; }
  bool GrowTo(size_t needed);
  size_t ReadText(uint8_t* destination, size_t bytes);
  // One line of at most 1023 characters with its line feed; false at the end.
  bool GetLine(char* buffer);
  void ReleaseMemory();

  int32_t kind_ = kPlainPath;
  FILE* file_ = nullptr;
  uint8_t mode_ = 0;
  char format_[1024] = {};
  char path_[2048] = {};
  size_t capacity_ = 0;
  size_t dataSize_ = 0;
  const uint8_t* data_ = nullptr;
  uint8_t* owned_ = nullptr;
  size_t position_ = 0;
  MemoryBlock* block_ = nullptr;
  bool memoryOpen_ = false;
};
