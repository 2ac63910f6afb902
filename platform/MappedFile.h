#pragma once
// A whole file mapped read-only into memory, its pages read in only when
// first touched (the script lexer reads a source where it is mapped).
//
// Another program may cut the file short while it is mapped (a copy, a sync
// tool, an editor), and touching a page past the new end raises SIGBUS. A
// mapped file registers its range with a process-wide handler that puts
// zero-filled pages in place of the rest of the range and notes the fault,
// so the read goes on with zeros, never dies; Faulted() then tells the
// reader that what it read is not the file and the load must fail. Past
// kMaxLiveMaps files mapped at once, Map refuses, and the caller reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

class MappedFile {
public:
  MappedFile() = default;
  ~MappedFile() { Unmap(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the first size bytes of an open file (which may be closed after);
  // false (nothing mapped) when the system refuses or size is 0. With
  // zeroTail, at least that many bytes behind the mapped ones read as zeros
  // whatever happens to the file meanwhile (the rest of the last page, then
  // pages of no file), and the file's pages are read in at once.
  bool Map(std::FILE* file, size_t size, size_t zeroTail = 0);
  static constexpr int kMaxLiveMaps = 64;
  void Unmap();
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Whether a read of the mapping hit a page past the file's end (the file
  // was cut while mapped): the bytes read from there on were zeros.
  bool Faulted() const;

private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mappedBytes_ = 0;  // size_ and the zero tail, whole pages
  int fd_ = -1;
  int slot_ = -1;  // the range's entry in the fault handler's table
};

}  // namespace platform
