#pragma once
// A whole file mapped read-only into memory, its pages read in only when
// first touched. Large ranges a reader copies out whole are better read with
// ReadAt, straight from the file into their destination: their pages of the
// mapping are then never touched, so reading a large file never holds the
// whole of it and its copy at once.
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
  // Copies the n bytes at offset of the file into destination; false when
  // they are not all inside the mapped size or cannot be read.
  bool ReadAt(void* destination, size_t n, size_t offset) const;
  // Lets the system take back the pages of the first end bytes that a read
  // of the mapping brought into this process (a touched byte can bring in a
  // whole large page of the file's cache). The bytes stay readable: a later
  // read faults them in again from the file.
  void GiveBack(size_t end);
  // The same for the whole pages inside [begin, end), from any thread: a
  // stretch read once (by one of several threads) and not needed again.
  void GiveBackRange(size_t begin, size_t end) const;
  // Whether a read of the mapping hit a page past the file's end (the file
  // was cut while mapped): the bytes read from there on were zeros.
  bool Faulted() const;

private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mappedBytes_ = 0;  // size_ and the zero tail, whole pages
  size_t givenBack_ = 0;
  int fd_ = -1;
  int slot_ = -1;  // the range's entry in the fault handler's table
};

}  // namespace platform
