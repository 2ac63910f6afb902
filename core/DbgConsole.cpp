#include "core/DbgConsole.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "platform/PathResolver.h"

Dbg_Console::Dbg_Console(void* owner, void* instance, const char* title, int32_t textCapacity, int32_t logToFile,
                         int32_t showWindow)
    : hasWindow_(showWindow ? 1 : 0), owner_(owner), instance_(instance) {
  line_[0] = '\0';
  converted_[0] = '\0';
  if (logToFile) {
    logName_ = std::string(title ? title : "") + ".log";
    logFile_ = platform::OpenFile(logName_.c_str(), "wt");
  }
  if (!showWindow) return;
  textCapacity_ = textCapacity > 0 ? textCapacity : 0;
  text_ = static_cast<char*>(std::calloc(static_cast<size_t>(textCapacity_) + 1, 1));
  visible_ = true;
}

Dbg_Console::~Dbg_Console() {
  if (GetLogSink() == this) SetLogSink(nullptr);
  std::free(text_);
  if (logFile_) std::fclose(logFile_);
}

void Dbg_Console::Pump(int32_t periodMs) {
  // No window and no message queue on Linux: only the armed period is kept.
  timerPeriod_ = periodMs;
}

void Dbg_Console::OnCommand(const char* line) { Printf("%s\n", line); }

int32_t Dbg_Console::RequestClose() {
  closeRequested_ = 1;
  return 1;
}

void Dbg_Console::Printf(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Write(buffer);
}

void Dbg_Console::Write(const char* text) {
  std::snprintf(line_, sizeof line_, "%s", text);
  if (hasWindow_ && text_) AppendToText(line_);
  OutputDebugText(line_);
  if (logFile_) WriteToFile(line_);
}

void Dbg_Console::WriteToFile(const char* line) {
  const size_t length = std::strlen(line);
  if (logFileBytes_ > 0 && logFileBytes_ + length > logFileLimit_) {
    // The full file becomes the earlier one; should the rename fail, the
    // file starts again all the same, so the bound holds.
    std::fclose(logFile_);
    const std::string path = platform::ResolvePath(logName_.c_str());
    const std::string earlier = path + ".1";
    const bool kept = std::rename(path.c_str(), earlier.c_str()) == 0;
    logFile_ = platform::OpenFile(path.c_str(), "wt");
    logFileBytes_ = 0;
    if (!logFile_) return;
    char head[256];
    std::snprintf(head, sizeof head, kept ? "(the earlier lines are in %.200s.1)\n" : "(%.200s starts again)\n",
                  logName_.c_str());
    std::fputs(head, logFile_);
    logFileBytes_ = std::strlen(head);
  }
  std::fputs(line, logFile_);
  std::fflush(logFile_);
  logFileBytes_ += length;
}

// Appends a line in the window's form (each "\n" as "\r\n"), dropping the
// oldest half of the text, repeatedly, until the line fits the capacity.
void Dbg_Console::AppendToText(const char* line) {
  size_t n = 0;
  for (const char* p = line; *p && n + 2 < sizeof converted_; ++p) {
    if (*p == '\n') converted_[n++] = '\r';
    converted_[n++] = *p;
  }
  converted_[n] = '\0';
  int32_t len = static_cast<int32_t>(n);
  if (len + 1 > textCapacity_) return;  // a line larger than the whole pane is not shown
  if (textLength_ + len + 1 > textCapacity_) {
    int32_t keep = textLength_;
    while (keep + len + 1 > textCapacity_) keep /= 2;
    std::memmove(text_, text_ + (textLength_ - keep), static_cast<size_t>(keep));
    std::memset(text_ + keep, 0, static_cast<size_t>(textCapacity_ - keep));
    textLength_ = keep;
  }
  std::memcpy(text_ + textLength_, converted_, static_cast<size_t>(len) + 1);
  textLength_ += len;
}

void Dbg_Console::Clear() {
  textLength_ = 0;
  if (text_) text_[0] = '\0';
}

void Dbg_Console::SubmitInput(const char* input) {
  const char* end = std::strpbrk(input, "\r\n");
  if (!end) return;  // the line is complete only once Enter was pressed
  size_t length = static_cast<size_t>(end - input);
  if (length > 512) length = 512;
  char line[513];
  std::memcpy(line, input, length);
  line[length] = '\0';
  OnCommand(line);
}
