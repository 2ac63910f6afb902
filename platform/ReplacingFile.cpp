#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// Random bits for a temporary name; the counter and the clock keep names
// apart should the system's random source be unavailable. The name keeps
// no secret (O_EXCL makes it this save's alone), so the bits come straight
// from the system rather than from libcrypto: a program that only writes
// files then neither links libcrypto nor reads its configuration at its
// first save.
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

constexpr char kTempMark[] = ".zdtmp-";
constexpr size_t kTempDigits = 12;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether fd is still the file path names (nobody removed or renamed it).
bool StillNamed(int fd, const std::string& path) {
  struct stat byFd{}, byPath{};
  return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byPath) == 0 && SameFile(byFd, byPath);
}

// Removes the temporary files of earlier saves of target that no running
// process holds: a save holds a lock on its temporary from its creation to
// its rename, so a file nobody can lock was left by a save that died. Only
// names of target's own temporaries are looked at, and a file is removed
// only while locked and still under its temporary name, so a save in
// progress and the saved file are never touched.
void RemoveStaleTemporaries(const std::string& target, const std::string& own) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kTempMark;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kTempDigits || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool hex = true;
    for (size_t i = prefix.size(); i < name.size(); ++i)
      hex = hex && std::isxdigit(static_cast<unsigned char>(name[i])) != 0;
    const std::string path = folder + "/" + name;
    if (!hex || path == own) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  failed_ = false;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%012llx", kTempMark,
                  static_cast<unsigned long long>(NameBits() & 0xFFFFFFFFFFFFull));
    temp_ = target + suffix;
    // O_EXCL: the name is this save's alone, and a planted file or link is
    // never followed. The mode is what a plain create gives (umask applies).
    const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held until the rename: another save's clean-up sees a file in use.
      // One that locked it first, in the moment before, may have removed it:
      // then a fresh name is taken.
      if (::flock(fd, LOCK_EX) != 0 || !StillNamed(fd, temp_)) {
        ::close(fd);
        continue;
      }
      file_ = ::fdopen(fd, "w+b");
      if (file_ != nullptr) {
        RemoveStaleTemporaries(target, temp_);
        return true;
      }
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
  // Renamed while still open and locked, so no clean-up takes it between.
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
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
