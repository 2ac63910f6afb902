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
  if (::stat(resolved.c_str(), &st) != 0)
    problem = errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    problem = "is a folder, not a file";
  else if (::access(resolved.c_str(), R_OK) != 0)
    problem = std::strerror(errno);
  if (problem == nullptr) return true;
  std::fprintf(stderr, "%s: %s: %s\n", program, path, problem);
  return false;
}

bool OutputIsInput(const char* program, const char* input, const char* output) {
  struct stat in {}, out {};
  if (::stat(platform::ResolvePath(input).c_str(), &in) != 0) return false;
  if (::stat(platform::ResolvePath(output).c_str(), &out) != 0) return false;
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
  std::fprintf(stderr, "%s: %s is the input file %s; nothing is written\n", program, output, input);
  return true;
}
