#include "platform/MappedFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool MappedFile::Map(std::FILE* file, size_t size) {
  Unmap();
  if (file == nullptr || size == 0) return false;
  int fd = ::dup(::fileno(file));
  if (fd < 0) return false;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  fd_ = fd;
  return true;
}

void MappedFile::Unmap() {
  if (data_ != nullptr) ::munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  givenBack_ = 0;
  fd_ = -1;
}

void MappedFile::GiveBack(size_t end) {
  if (data_ == nullptr) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  end = std::min(end, size_) / page * page;
  // Page-table work is only worth it for a sizeable stretch.
  if (end < givenBack_ + 16 * page) return;
  ::madvise(data_ + givenBack_, end - givenBack_, MADV_DONTNEED);
  givenBack_ = end;
}

bool MappedFile::ReadAt(void* destination, size_t n, size_t offset) const {
  if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
  auto* out = static_cast<uint8_t*>(destination);
  while (n > 0) {
    ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<size_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform
