#include "platform/PageAdvice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// Gives advice to the whole blocks of `unit` bytes inside [p, p + n).
void AdviseInside(void* p, size_t n, uintptr_t unit, int advice) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (begin + unit - 1) / unit * unit;
  const uintptr_t last = (begin + n) / unit * unit;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

uintptr_t PageSize() { return static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

void PrefaultForWrite(void* p, size_t n) {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif
  AdviseInside(p, n, PageSize(), MADV_POPULATE_WRITE);
}

void GiveBackPages(void* p, size_t n) { AdviseInside(p, n, PageSize(), MADV_DONTNEED); }

}  // namespace platform
