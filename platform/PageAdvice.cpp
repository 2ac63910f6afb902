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
  // Every page that holds a byte of the range, the partly covered ones at
  // its ends too: they are mapped (they hold the range's bytes), and
  // bringing them in changes none of their contents. An array filled a run
  // at a time then faults in no page between two runs.
  if (n == 0) return;
  const uintptr_t unit = PageSize();
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) / unit * unit;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n + unit - 1) / unit * unit;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void GiveBackPages(void* p, size_t n) { AdviseInside(p, n, PageSize(), MADV_DONTNEED); }

}  // namespace platform
