#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// Random bits for a temporary name; the counter and the clock keep names
// apart should the system's random source be unavailable.
uint64_t NameBits() {
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull;
  }
  return bits ^ (static_cast<uint64_t>(::getpid()) << 40) ^ counter.fetch_add(1);
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  failed_ = false;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".zdtmp-%012llx",
                  static_cast<unsigned long long>(NameBits() & 0xFFFFFFFFFFFFull));
    temp_ = target + suffix;
    // O_EXCL: the name is this save's alone, and a planted file or link is
    // never followed. The mode is what a plain create gives (umask applies).
    const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_ = ::fdopen(fd, "w+b");
      if (file_ != nullptr) return true;
      const int error = errno;
      ::close(fd);
      ::unlink(temp_.c_str());
      errno = error;
      break;
    }
    if (errno != EEXIST) break;
  }
  temp_.clear();
  return false;
}

bool ReplacingFile::Write(const void* data, size_t size) {
  if (file_ == nullptr || failed_) return false;
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (file_ == nullptr) return false;
  // The bytes reach the disk before the rename makes them the target.
  bool ok = !failed_ && std::fflush(file_) == 0 && (!durable_ || ::fsync(::fileno(file_)) == 0);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void ReplacingFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacingFile::Save(const std::string& target, const void* data, size_t size) {
  ReplacingFile file;
  if (!file.Create(target)) return false;
  if (size > 0 && !file.Write(data, size)) return false;
  return file.Commit();
}

}  // namespace platform
