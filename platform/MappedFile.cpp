#include "platform/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// The ranges mapped now; begin 0 marks a free entry, 1 one being filled in. The handler reads them
// from any thread, so every field is atomic.
struct MappedRange {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<int> faulted{0};
};
MappedRange g_ranges[MappedFile::kMaxLiveMaps];
struct sigaction g_previousBusHandler;
uintptr_t g_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (MappedRange& r : g_ranges) {
    const uintptr_t begin = r.begin.load(std::memory_order_acquire);
    const uintptr_t end = r.end.load(std::memory_order_acquire);
    if (begin < 2 || at < begin || at >= end) continue;
    // Zeros in place of the page and everything after it in the range: the
    // file ends before them. The faulting read then runs again and goes on.
    const uintptr_t page = at & ~(g_pageSize - 1);
    void* p = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (p != MAP_FAILED) {
      r.faulted.store(1, std::memory_order_release);
      return;
    }
  }
  // Not a mapped file's fault: whatever handled it before does.
  if ((g_previousBusHandler.sa_flags & SA_SIGINFO) != 0 && g_previousBusHandler.sa_sigaction != nullptr) {
    g_previousBusHandler.sa_sigaction(signal, info, context);
  } else if (g_previousBusHandler.sa_handler != SIG_DFL && g_previousBusHandler.sa_handler != SIG_IGN) {
    g_previousBusHandler.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // returning runs the access again, which now ends the process
  }
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousBusHandler);
  });
}

int ClaimRange(const uint8_t* data, size_t size) {
  InstallBusHandler();
  for (int i = 0; i < MappedFile::kMaxLiveMaps; ++i) {
    MappedRange& r = g_ranges[i];
    // Reserved (begin 1) while it is filled in: the handler skips it until
    // begin names the range.
    uintptr_t free = 0;
    if (!r.begin.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) continue;
    r.faulted.store(0, std::memory_order_relaxed);
    r.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
    r.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

bool MappedFile::Map(std::FILE* file, size_t size, size_t zeroTail) {
  Unmap();
  if (file == nullptr || size == 0) return false;
  int fd = ::dup(::fileno(file));
  if (fd < 0) return false;
  size_t mapped = size;
  void* p;
  if (zeroTail == 0) {
    p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  } else {
    // Zero pages of no file first, then the file over their front: the
    // pages behind the file's last one stay zeros even if it grows.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    mapped = (size + page - 1) / page * page + (zeroTail + page - 1) / page * page;
    p = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED &&
        ::mmap(p, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) {
      ::munmap(p, mapped);
      p = MAP_FAILED;
    }
  }
  if (p == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  const int slot = ClaimRange(static_cast<const uint8_t*>(p), size);
  if (slot < 0) {
    ::munmap(p, mapped);
    ::close(fd);
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  mappedBytes_ = mapped;
  fd_ = fd;
  slot_ = slot;
  return true;
}

bool MappedFile::Faulted() const {
  return slot_ >= 0 && g_ranges[slot_].faulted.load(std::memory_order_acquire) != 0;
}

void MappedFile::Unmap() {
  if (slot_ >= 0) {
    g_ranges[slot_].begin.store(0, std::memory_order_release);
    slot_ = -1;
  }
  if (data_ != nullptr) ::munmap(data_, mappedBytes_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  mappedBytes_ = 0;
  fd_ = -1;
}

}  // namespace platform
