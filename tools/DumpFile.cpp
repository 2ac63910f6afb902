#include "tools/DumpFile.h"

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "platform/PathResolver.h"
#include "platform/ReplacingFile.h"

int DumpFile::Open(const char* fileName) {
  name_ = fileName ? fileName : "";
  text_.clear();
  open_ = !name_.empty();
  if (!open_) {
    Log("Dump: no file named\n");
    return 1;
  }
  return 0;
}

void DumpFile::Printf(const char* format, ...) {
  if (!open_) return;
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
  if (static_cast<size_t>(length) < sizeof small) {
    text_.append(small, static_cast<size_t>(length));
  } else {
    const size_t at = text_.size();
    text_.resize(at + static_cast<size_t>(length) + 1);
    std::vsnprintf(text_.data() + at, static_cast<size_t>(length) + 1, format, again);
    text_.resize(at + static_cast<size_t>(length));
  }
  va_end(again);
}

void DumpFile::Write(const std::string& text) {
  if (open_) text_ += text;
}

int DumpFile::Close() {
  if (!open_) return 1;
  open_ = false;
  const bool saved = Save(name_.c_str(), text_);
  text_.clear();
  text_.shrink_to_fit();
  return saved ? 0 : 2;
}

bool DumpFile::Save(const char* fileName, const std::string& text) {
  std::string why;
  if (platform::ReplacingFile::Save(platform::ResolvePath(fileName), text.data(), text.size(), &why)) return true;
  Log("cannot write %s: %s; the old file is unchanged\n", fileName, why.c_str());
  return false;
}
