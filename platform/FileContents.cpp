/*
 * Reads a whole file opened through OpenFile, which refuses what is not a regular file for
 * reading. It checks the fstat size against the limit before reading, then reads in chunks capped
 * one byte past the limit, so a file that grew since it was weighed is caught.
 */
#include "platform/FileContents.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/PathResolver.h"

namespace platform {

std::string TooLargeReason(size_t maxBytes) {
  return "larger than the " + std::to_string(maxBytes) + " bytes it may have";
}

bool ReadFileContents(const char* name, size_t maxBytes, std::string* bytes, std::string* why) {
  bytes->clear();
  why->clear();
  const char* refused = nullptr;
  std::FILE* file = OpenFile(name, "rb", &refused);
  if (file == nullptr) {
    *why = refused != nullptr ? refused : std::strerror(errno);
    return false;
  }
  const std::string tooLarge = TooLargeReason(maxBytes);
  struct stat st{};
  if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    *why = st.st_size < 0 ? "cannot be looked at" : tooLarge;
    std::fclose(file);
    return false;
  }
  bytes->reserve(static_cast<size_t>(st.st_size));
  // Read on to the end (a file that grew since it was weighed), one byte past
  // the limit at most.
  char buffer[65536];
  bool ok = true;
  for (;;) {
    // room is maxBytes + 1 minus what is already held, so at most one byte past the limit is ever
    // read; with maxBytes 10 and 8 held, at most 3 are read, giving 11, which fails.
    const size_t room = maxBytes - bytes->size() + 1;
    const size_t got = std::fread(buffer, 1, room < sizeof buffer ? room : sizeof buffer, file);
    bytes->append(buffer, got);
    if (bytes->size() > maxBytes) {
      *why = tooLarge;
      ok = false;
      break;
    }
    // A read that comes back empty or hits end of file ends the loop; ferror tells a read error
    // apart from a plain end.
    if (got == 0 || std::feof(file)) {
      if (std::ferror(file)) {
        *why = std::strerror(errno);
        ok = false;
      }
      break;
    }
  }
  std::fclose(file);
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace platform
