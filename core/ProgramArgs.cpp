#include "core/ProgramArgs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/PathResolver.h"

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

bool CheckInputFile(const char* program, const char* path) {
  const std::string resolved = platform::ResolvePath(path);
  struct stat st;
  const char* problem = nullptr;
  std::string reason;
  if (::stat(resolved.c_str(), &st) != 0)
    problem = errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    problem = "is a folder, not a file";
  else if (const char* what = platform::NotARegularFile(st)) {
    // A pipe or a device is refused by the readers before they wait on it;
    // the command line says so at once.
    reason = std::string("is ") + what;
    problem = reason.c_str();
  } else if (::access(resolved.c_str(), R_OK) != 0)
    problem = std::strerror(errno);
  if (problem == nullptr) return true;
  std::fprintf(stderr, "%s: %s: %s\n", program, path, problem);
  return false;
}
