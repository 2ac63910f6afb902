#include "platform/PageAdvice.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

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

void AdviseLargePages(void* p, size_t n) {
  if (n < (size_t{16} << 20)) return;
  AdviseLargePagesForBlocks(p, n);
}

void AdviseLargePagesForBlocks(void* p, size_t n) { AdviseInside(p, n, uintptr_t{2} << 20, MADV_HUGEPAGE); }

bool LargePagesOnAdvice() {
  static std::atomic<int> known{-1};
  int on = known.load(std::memory_order_relaxed);
  if (on >= 0) return on != 0;
  on = 0;
  if (::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 0) {
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char text[128] = {};
      const ssize_t n = ::read(fd, text, sizeof text - 1);
      ::close(fd);
      if (n > 0) on = std::strstr(text, "[always]") != nullptr || std::strstr(text, "[madvise]") != nullptr;
    }
  }
  known.store(on, std::memory_order_relaxed);
  return on != 0;
}

size_t FreeLargePageBlocks() {
  // One line a memory zone: "Node 0, zone Normal" then the free blocks of
  // each order, order k being 2^k small pages; order 9 is one large page.
  const int fd = ::open("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const int largeOrder = PageSize() == 4096 ? 9 : -1;
  if (largeOrder < 0) return 0;
  size_t blocks = 0;
  for (char* line = text; line != nullptr && *line != '\0';) {
    char* end = std::strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    const char* zone = std::strstr(line, "zone");
    if (zone != nullptr) {
      char* at = const_cast<char*>(zone) + 4;
      while (*at == ' ') ++at;
      while (*at != ' ' && *at != '\0') ++at;  // the zone's name
      for (int order = 0; *at != '\0'; ++order) {
        char* next = nullptr;
        const unsigned long long count = std::strtoull(at, &next, 10);
        if (next == at) break;
        if (order >= largeOrder && order - largeOrder < 20) blocks += static_cast<size_t>(count) << (order - largeOrder);
        at = next;
      }
    }
    line = end != nullptr ? end + 1 : nullptr;
  }
  return blocks;
}

}  // namespace platform
