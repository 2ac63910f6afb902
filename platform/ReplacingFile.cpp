#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/SaveFaults.h"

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
// The extended attribute a temporary carries from its creation, holding its
// own name: what tells a temporary a dead save left from a user's file that
// merely has such a name (or a copy of a temporary under another name).
constexpr char kTempAttribute[] = "user.zd.replacing";

std::atomic<ReplacingFile::FolderSync> folderSync{nullptr};

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Whether the open file fd carries the mark of the temporary named name.
bool MarkedAs(int fd, const std::string& name) {
  char value[256];
  const ssize_t n = ::fgetxattr(fd, kTempAttribute, value, sizeof value);
  return n >= 0 && static_cast<size_t>(n) == name.size() && name.compare(0, name.size(), value, name.size()) == 0;
}

// Whether the open file fd is empty and carries no mark at all, on a file
// system that keeps marks: what a save that made its temporary by name (see
// CreateNamed) leaves when it dies before the mark. It holds no byte, so
// taking it loses nothing.
bool EmptyAndUnmarked(int fd, const struct stat& st) {
  char value[1];
  return st.st_size == 0 && ::fgetxattr(fd, kTempAttribute, value, sizeof value) < 0 && errno == ENODATA;
}

// Marks the open file fd as the temporary named name. A file system that
// keeps no extended attributes takes no mark: such a temporary, left by a
// save that died, is then never removed, which is safe. Any other failure
// is the save's: false, errno set.
bool Mark(int fd, const std::string& name) {
  if (SaveStepFails(SaveStep::kMark) || ::fsetxattr(fd, kTempAttribute, name.data(), name.size(), 0) != 0)
    return errno == ENOTSUP || errno == EOPNOTSUPP;
  return true;
}

// Gives the unnamed file fd (made with O_TMPFILE) the name path; false with
// errno set (EEXIST: the name is taken). Linking by the descriptor itself
// needs a privilege; /proc's name for it does not.
bool Link(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Syncs the folder that holds path, so that a rename into it lasts a crash
// of the machine. A file system that has nothing to sync for a folder says
// EINVAL: that is no failure. 0, or the error.
int SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const ReplacingFile::FolderSync sync = folderSync.load();
  const int result = SaveStepFails(SaveStep::kFolderSync) ? -1 : (sync != nullptr ? sync(fd) : ::fsync(fd));
  const int error = result != 0 ? errno : 0;
  ::close(fd);
  return error == EINVAL ? 0 : error;
}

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
// names of target's own temporaries are looked at, only files that carry a
// temporary's mark under their own name are taken (a user's file named like
// one stays), and a file is removed only while locked and still under its
// temporary name, so a save in progress and the saved file are never
// touched.
void RemoveStaleTemporaries(const std::string& target, const std::string& own) {
  const std::string folder = FolderOf(target);
  const std::string prefix = BaseName(target) + kTempMark;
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
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (MarkedAs(fd, name) || EmptyAndUnmarked(fd, st)) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// The links a target's name may pass through before it is taken for a loop
// (the system's own limit for a path).
constexpr int kMostLinks = 40;

// The file a save of target replaces: target with its symbolic links
// followed, one after the other (a relative link from the folder that holds
// it). *exists tells whether a file is there, and *old is then its status.
// False, with errno set and *why, when the name cannot be followed or leads
// to something that is not a regular file.
bool FindReplaced(const std::string& target, std::string* path, struct stat* old, bool* exists,
                  const char** why) {
  *path = target;
  *exists = false;
  *why = nullptr;
  for (int links = 0;; ++links) {
    if (::lstat(path->c_str(), old) != 0) {
      // Nothing there yet: the save creates it (a missing folder fails
      // when the temporary is created beside it).
      if (errno == ENOENT) return true;
      return false;
    }
    if (S_ISREG(old->st_mode)) {
      *exists = true;
      return true;
    }
    if (!S_ISLNK(old->st_mode)) {
      *why = NotARegularFile(*old);
      errno = S_ISDIR(old->st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (links >= kMostLinks) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(path->c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(link.data(), static_cast<size_t>(n));
    if (next.empty()) {
      errno = ENOENT;
      return false;
    }
    const size_t slash = path->rfind('/');
    if (next[0] == '/' || slash == std::string::npos)
      *path = next;
    else
      *path = path->substr(0, slash + 1) + next;
  }
}

// A file's new temporary is given the old file's owner and group first
// (changing them may clear the set-id bits), then its mode; only a
// privileged process may give the file to another user, so a refusal
// leaves it this user's. A file system without modes refuses the mode as
// well: there is none to keep then.
void TakeOwnerAndMode(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
  (void)!::fchmod(fd, old.st_mode & 07777);
}

// A fresh temporary name for a save of replaced.
std::string TempName(const std::string& replaced) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%s%012llx", kTempMark,
                static_cast<unsigned long long>(NameBits() & 0xFFFFFFFFFFFFull));
  return replaced + suffix;
}

// A temporary made for a save: its open descriptor (locked, marked, with
// the old file's mode), or -1 with the step and error that failed.
// unsupported: the way it was tried is not open to this file system.
struct MadeTemporary {
  int fd = -1;
  const char* step = "cannot create a file beside it";
  int error = 0;
  bool unsupported = false;
};

// The temporary is made without a name (O_TMPFILE), locked, marked and
// given the old file's mode, and only then linked under its name: there is
// no moment, whenever the save is killed, at which a temporary is there
// unmarked, and one killed before the link leaves nothing at all. A file
// replacing another is made for this user alone (the old file's mode comes
// before any byte), a new one with what a plain create gives.
MadeTemporary CreateUnnamed(const std::string& replaced, bool exists, const struct stat& old, std::string* temp) {
  MadeTemporary made;
  const int fd = ::open(FolderOf(replaced).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, exists ? 0600 : 0666);
  if (fd < 0) {
    made.error = errno;
    made.unsupported = errno == EOPNOTSUPP || errno == ENOTSUP || errno == EISDIR || errno == EINVAL;
    return made;
  }
  // Held until the rename: another save's clean-up sees a file in use. No
  // other process can reach the file yet, so this never waits.
  (void)::flock(fd, LOCK_EX);
  if (exists) TakeOwnerAndMode(fd, old);
  for (int attempt = 0; attempt < 64; ++attempt) {
    *temp = TempName(replaced);
    if (!Mark(fd, BaseName(*temp))) {
      made.error = errno;
      made.step = "cannot mark it as a save's own";
      break;
    }
    if (Link(fd, *temp)) {
      made.fd = fd;
      return made;
    }
    if (errno != EEXIST) {
      // No way to name it here (no /proc, a file system that refuses):
      // the temporary is made by name instead.
      made.error = errno;
      made.unsupported = true;
      break;
    }
    made.error = EEXIST;
  }
  ::close(fd);
  temp->clear();
  return made;
}

// The temporary made by name, for a file system that makes no unnamed
// files: O_EXCL makes the name this save's alone and never follows a
// planted file or link. Until its mark it is empty, and a later save's
// clean-up takes an empty unmarked temporary too (see EmptyAndUnmarked),
// so a save killed in between leaves nothing either.
MadeTemporary CreateNamed(const std::string& replaced, bool exists, const struct stat& old, std::string* temp) {
  MadeTemporary made;
  for (int attempt = 0; attempt < 64; ++attempt) {
    *temp = TempName(replaced);
    const int fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
      made.error = errno;
      if (errno == EEXIST) continue;
      break;
    }
    // Locked until the rename. Another save's clean-up that locked it
    // first, in the moment before, may have removed it: then a fresh name
    // is taken.
    if (::flock(fd, LOCK_EX) != 0 || !StillNamed(fd, *temp)) {
      ::close(fd);
      continue;
    }
    if (!Mark(fd, BaseName(*temp))) {
      made.error = errno;
      made.step = "cannot mark it as a save's own";
      ::unlink(temp->c_str());
      ::close(fd);
      break;
    }
    if (exists) TakeOwnerAndMode(fd, old);
    made.fd = fd;
    return made;
  }
  temp->clear();
  return made;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Failure(const char* step, int error) {
  error_ = step;
  if (error != 0) {
    error_ += std::string(step[0] != '\0' ? ": " : "") + std::strerror(error);
    errno = error;
  }
  return false;
}

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  failed_ = false;
  exists_ = false;
  inPlace_ = false;
  error_.clear();
  struct stat old{};
  bool exists = false;
  const char* why = nullptr;
  if (!FindReplaced(target, &replaced_, &old, &exists, &why)) {
    const int error = errno;
    replaced_.clear();
    if (why == nullptr) return Failure("", error);
    Failure(why, 0);
    errno = error;
    return false;
  }
  if (SaveStepFails(SaveStep::kCreate)) return Failure("cannot create a file beside it", errno);
  MadeTemporary made = CreateUnnamed(replaced_, exists, old, &temp_);
  if (made.fd < 0 && made.unsupported) made = CreateNamed(replaced_, exists, old, &temp_);
  if (made.fd < 0) {
    temp_.clear();
    return Failure(made.step, made.error);
  }
  file_ = ::fdopen(made.fd, "w+b");
  if (file_ == nullptr) {
    const int error = errno;
    ::unlink(temp_.c_str());
    ::close(made.fd);
    temp_.clear();
    return Failure("cannot create a file beside it", error);
  }
  exists_ = exists;
  RemoveStaleTemporaries(replaced_, temp_);
  return true;
}

bool ReplacingFile::Write(const void* data, size_t size) {
  if (file_ == nullptr || failed_) return false;
  if (size > 0 && (SaveStepFails(SaveStep::kWrite) || std::fwrite(data, 1, size, file_) != size)) {
    failed_ = true;
    Failure("", errno);
  }
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (file_ == nullptr) return false;
  // The bytes reach the disk before the rename makes them the target.
  bool ok = !failed_;
  const int fd = ::fileno(file_);
  if (ok && (SaveStepFails(SaveStep::kFlush) || std::fflush(file_) != 0)) ok = Failure("", errno);
  if (ok && durable_ && (SaveStepFails(SaveStep::kSync) || ::fsync(fd) != 0)) ok = Failure("", errno);
  // The stream is closed before the rename, so that a close that fails
  // fails the save while the target is still the old file; a second
  // descriptor keeps the lock (it belongs to the open file, not to one
  // descriptor), so no clean-up takes the temporary before its rename.
  const int held = ok ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (ok && held < 0) ok = Failure("", errno);
  int closeError = ok && SaveStepFails(SaveStep::kClose) ? errno : 0;
  if (std::fclose(file_) != 0 && closeError == 0) closeError = errno;
  file_ = nullptr;
  if (ok && closeError != 0) ok = Failure("", closeError);
  if (ok && (SaveStepFails(SaveStep::kRename) || std::rename(temp_.c_str(), replaced_.c_str()) != 0))
    ok = Failure("cannot rename it into place", errno);
  if (!ok) ::unlink(temp_.c_str());
  inPlace_ = ok;
  if (held >= 0) ::close(held);
  temp_.clear();
  // The rename is an entry of the folder: until the folder reaches the
  // disk, a crash of the machine may bring the old file back.
  if (ok && durable_) {
    const int error = SyncFolderOf(replaced_);
    if (error != 0) ok = Failure("its folder cannot be synced", error);
  }
  return ok;
}

bool ReplacingFile::TargetIdentity(const std::string& target, FileIdentity* identity) {
  std::string path;
  struct stat st{};
  bool exists = false;
  const char* why = nullptr;
  if (!FindReplaced(target, &path, &st, &exists, &why)) return false;
  if (exists) {
    *identity = IdentityOf(st);
    return true;
  }
  if (::stat(FolderOf(path).c_str(), &st) != 0) return false;
  *identity = IdentityOf(st);
  identity->name = BaseName(path);
  return true;
}

const char* ReplacingFile::Outcome() const {
  if (inPlace_) return "the new file is in place but may not be on the disk yet";
  return exists_ ? "the old file is unchanged" : "no file is made";
}

void ReplacingFile::SetFolderSync(FolderSync sync) { folderSync.store(sync); }

void ReplacingFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacingFile::Save(const std::string& target, const void* data, size_t size, std::string* why) {
  ReplacingFile file;
  const bool saved = file.Create(target) && (size == 0 || file.Write(data, size)) && file.Commit();
  if (!saved && why != nullptr) *why = file.Error();
  return saved;
}

}  // namespace platform
