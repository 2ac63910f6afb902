#pragma once
// Collects every log line that reaches the debugger output while it lives,
// with the log mask opened to every level.
#include <string>

#include "core/Log.h"

struct LogCapture {
  std::string text;
  int lines = 0;
  uint32_t savedMask;
  LogCapture() : savedMask(GetLogMask()) {
    SetLogMask(0xFFFFFFFFu);
    SetDebugOutputObserver(
        [](const char* t, void* c) {
          auto* self = static_cast<LogCapture*>(c);
          self->text += t;
          ++self->lines;
        },
        this);
  }
  ~LogCapture() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(savedMask);
  }
  void Clear() {
    text.clear();
    lines = 0;
  }
};
