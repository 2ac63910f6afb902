/*
 * Implements the collect-then-replace text file. Open creates the replacing writer's temporary
 * file, Printf and Write append to memory only while it is open, and Close writes the text,
 * commits the replacement and empties the buffer.
 */
#include "tools/DumpFile.h"

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "platform/PathResolver.h"

int DumpFile::Open(const char* fileName) {
  name_ = fileName ? fileName : "";
  text_.clear();
  if (name_.empty()) {
    // Discarding here leaves the writer closed, so any later Printf and Write calls drop their
    // text.
    file_.Discard();
    Log("Dump: no file named\n");
    return 1;
  }
  if (!file_.Create(platform::ResolvePath(fileName))) {
    Log("cannot write %s: %s\n", fileName, file_.Error().c_str());
    return 1;
  }
  return 0;
}

void DumpFile::Printf(const char* format, ...) {
  if (!file_.IsOpen()) return;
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
  if (file_.IsOpen()) text_ += text;
}

void DumpFile::Discard() {
  file_.Discard();
  text_.clear();
}

int DumpFile::Close() {
  if (!file_.IsOpen()) return 1;
  bool saved = file_.Write(text_.data(), text_.size()) && file_.Commit();
  if (!saved) {
    // In place, the file is written: only its folder could not be synced
    // after the rename.
    Log("%s%s: %s; %s\n", file_.InPlace() ? "" : "cannot write ", name_.c_str(), file_.Error().c_str(),
        file_.Outcome());
    saved = file_.InPlace();
    file_.Discard();
  }
  text_.clear();
  text_.shrink_to_fit();
  return saved ? 0 : 2;
}

bool DumpFile::Save(const char* fileName, const std::string& text) {
  DumpFile file;
  if (file.Open(fileName) != 0) return false;
  file.Write(text);
  return file.Close() == 0;
}
