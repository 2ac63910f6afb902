#include "platform/PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Windows-1252 lower case: ASCII letters and the accented range 0xC0-0xDE
// (except 0xD7, the multiplication sign) map to their lower forms.
inline unsigned char Lower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds the entry of folder dir whose name equals name ignoring case.
bool FindIgnoringCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (struct dirent* e = ::readdir(d)) {
    if (NamesEqualIgnoreCase(e->d_name, name.c_str())) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

bool NamesEqualIgnoreCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *y) {
    if (Lower1252(*x) != Lower1252(*y)) return false;
    ++x;
    ++y;
  }
  return *x == *y;
}

std::string ResolvePath(const char* name) {
  std::string path(name ? name : "");
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;

  // Walk the components, replacing each missing one by its case-insensitive
  // twin in the folder resolved so far.
  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool lost = false;  // once a component is missing, keep the rest as written
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    if (!part.empty()) {
      std::string candidate = resolved + part;
      if (!lost && !Exists(candidate) && part != "." && part != "..") {
        std::string found;
        if (FindIgnoringCase(resolved, part, found))
          candidate = resolved + found;
        else
          lost = true;
      }
      resolved = candidate;
      if (slash < path.size()) resolved += '/';
    } else if (slash < path.size() && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    pos = slash + 1;
  }
  return resolved;
}

const char* NotARegularFile(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return nullptr;
  if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
  return "not a regular file";
}

FILE* OpenFile(const char* name, const char* mode, const char** refused) {
  if (refused != nullptr) *refused = nullptr;
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  // The open flags fopen would take for mode ("b", "t" and the rest change
  // nothing here).
  int flags = 0;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  const bool reads = mode[0] == 'r' || std::strchr(mode, '+') != nullptr;
  if (std::strchr(mode, '+') != nullptr) flags = (flags & ~O_WRONLY) | O_RDWR;
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  const std::string path = ResolvePath(name);
  // O_NONBLOCK: opening a FIFO waits for its other end otherwise, and
  // nothing (neither a time limit nor a signal that only asks to stop)
  // ends that wait.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A folder opened for writing is refused by the system itself.
    if (errno == EISDIR && refused != nullptr) *refused = "a folder, not a regular file";
    return nullptr;
  }
  struct stat st{};
  const char* problem = ::fstat(fd, &st) != 0 ? "cannot be looked at" : NotARegularFile(st);
  if (problem != nullptr && !reads && !S_ISDIR(st.st_mode)) problem = nullptr;
  if (problem != nullptr) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (refused != nullptr) *refused = problem;
    errno = error;
    return nullptr;
  }
  // Reads and writes wait as usual from here on (a regular file never
  // makes them wait), except writes to a pipe or a socket: a reader that
  // stops reading must not hold the writer, whose bytes are dropped then.
  const int status = ::fcntl(fd, F_GETFL);
  const bool neverWaits = !reads && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  if (status >= 0 && !neverWaits) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool FileExists(const char* name) { return name && Exists(ResolvePath(name)); }

size_t StripCarriageReturns(char* text, size_t length) {
  // Nothing moves before the first carriage return: skip to it at once.
  const void* first = length != 0 ? std::memchr(text, '\r', length) : nullptr;
  if (first == nullptr) return length;
  size_t out = static_cast<size_t>(static_cast<const char*>(first) - text);
  for (size_t i = out; i < length; ++i) {
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  if (out < length) text[out] = '\0';
  return out;
}

bool WildcardMatch(const char* pattern, const char* name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* starP = nullptr;
  const unsigned char* starN = nullptr;
  while (*n) {
    if (*p == '*') {
      starP = ++p;
      starN = n;
    } else if (*p == '?' || (*p && Lower1252(*p) == Lower1252(*n))) {
      ++p;
      ++n;
    } else if (starP) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // Windows treats "*.*" as every name, with or without a dot.
  if (p[0] == '.' && p[1] == '*' && p[2] == '\0') return true;
  return *p == '\0';
}

}  // namespace platform
