/*
 * Keeps the start and current working directories in fixed 1024-byte buffers, filled on first use
 * or by a static object when the program loads. A successful chdir refreshes the current copy from
 * getcwd. ChangeDirectory and MakeDirectory build their target through Compose, which can prefix
 * the start directory before platform::ResolvePath. GetDirectoryPart and SkipPathRoot only look at
 * the text, the former writing into one shared buffer.
 */
#include "core/Directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/PathResolver.h"

namespace {

constexpr size_t kDirectoryCapacity = 1024;  // 1023 characters and the NUL

char g_startDirectory[kDirectoryCapacity];
char g_currentDirectory[kDirectoryCapacity];
bool g_saved = false;
// A directory part longer than 2047 characters is cut to fit here.
char g_directoryPart[2048];

void RefreshCurrentDirectory() {
  // A failed getcwd, such as a path too long for the buffer, leaves an empty name rather than a
  // stale one.
  if (!::getcwd(g_currentDirectory, sizeof g_currentDirectory)) g_currentDirectory[0] = '\0';
}

// Composes the target of ChangeDirectory and MakeDirectory and turns it into
// a Linux path.
std::string Compose(const char* path, int relativeToStart) {
  std::string target;
  if (relativeToStart == 1) {
    target = GetStartDirectory();
    target += '/';
  }
  target += path ? path : "";
  return platform::ResolvePath(target.c_str());
}

// The start directory is read before the program's entry point runs.
struct StartDirectorySaver {
  StartDirectorySaver() {
    if (!g_saved) SaveStartDirectory();
  }
} g_startDirectorySaver;

}  // namespace

void SaveStartDirectory() {
  if (!::getcwd(g_startDirectory, sizeof g_startDirectory)) g_startDirectory[0] = '\0';
  // The current directory starts out as the start directory.
  std::memcpy(g_currentDirectory, g_startDirectory, sizeof g_currentDirectory);
  g_saved = true;
}

const char* GetStartDirectory() {
  // Another static initialiser may ask before ours has run.
  if (!g_saved) SaveStartDirectory();
  return g_startDirectory;
}

const char* GetCurrentDirectoryName() {
  if (!g_saved) SaveStartDirectory();
  return g_currentDirectory;
}

int ChangeToStartDirectory() {
  std::string target = GetStartDirectory();
  target += '/';
  // On failure the current directory name keeps its earlier value.
  if (::chdir(target.c_str()) != 0) return 1;
  RefreshCurrentDirectory();
  return 0;
}

int ChangeDirectory(const char* path, int relativeToStart) {
  if (!path) return 1;
  std::string target = Compose(path, relativeToStart);
  if (::chdir(target.c_str()) != 0) return 1;
  RefreshCurrentDirectory();
  return 0;
}

int MakeDirectory(const char* path, int relativeToStart) {
  if (!path || !*path) return 1;
  std::string target = Compose(path, relativeToStart);
  return ::mkdir(target.c_str(), 0777) == 0 ? 0 : 1;
}

const char* GetDirectoryPart(const char* path) {
  g_directoryPart[0] = '\0';
  if (!path) return g_directoryPart;
  const char* lastSlash = std::strrchr(path, '/');
  const char* lastBackslash = std::strrchr(path, '\\');
  // The later separator wins: "a\b/c" gives "a\b/".
  const char* last = lastSlash > lastBackslash ? lastSlash : lastBackslash;
  if (!last) return g_directoryPart;
  size_t length = static_cast<size_t>(last - path) + 1;
  if (length >= sizeof g_directoryPart) length = sizeof g_directoryPart - 1;
  std::memcpy(g_directoryPart, path, length);
  g_directoryPart[length] = '\0';
  return g_directoryPart;
}

const char* SkipPathRoot(const char* path) {
  if (!path || !path[0]) return path;
  // A bare "C:" has nothing after the drive, so it falls through and is returned unchanged.
  if (path[1] == ':' && path[2] != '\0') return path + 3;
  char separator = path[0];
  if ((separator == '/' || separator == '\\') && path[1] == separator) {
    for (const char* p = path + 2; *p; ++p) {
      // Doubled separators are passed over: "//a//b" gives "b".
      if (*p == separator && p[1] != separator) return p + 1;
    }
  }
  return path;
}
