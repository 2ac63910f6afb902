#include "tools/DumpFile.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Log.h"

int DumpFile::Open(const char* fileName) {
  name_ = fileName ? fileName : "";
  shortWrite_ = false;
  if (!fileName || !*fileName || stream_.Open(fileName, 1, FileStream::kPlainPath) != 0) {
    Log("Dump: cannot create %s\n", name_);
    return 1;
  }
  return 0;
}

void DumpFile::Printf(const char* format, ...) {
  if (!stream_.IsOpen()) return;
  char small[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  const char* text = small;
  std::string large;
  if (static_cast<size_t>(length) >= sizeof small) {
    large.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = large.data();
  }
  va_end(again);
  if (stream_.Write(text, 1, static_cast<size_t>(length)) != static_cast<size_t>(length)) shortWrite_ = true;
}

int DumpFile::Close() {
  if (!stream_.IsOpen()) return 1;
  const int result = stream_.Close();
  if (shortWrite_) {
    Log("Dump: %s could not be written completely\n", name_);
    return 2;
  }
  return result;
}
