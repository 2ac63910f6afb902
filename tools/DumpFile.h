#pragma once
// A text file written line by line for the debug dumps: printf-style lines
// of any length (the stream's own Printf stops at 1023 characters, which
// would cut long names out of a dump), written through a FileStream opened
// as text ("w+").
#include <cstdint>

#include "core/FileStream.h"

class DumpFile {
public:
  // 0, or 1 (with a log line) when the file cannot be created.
  int Open(const char* fileName);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The stream's close result: 0, or 2 when closing fails. A write that
  // came up short also gives 2, with a log line.
  int Close();

private:
  FileStream stream_;
  const char* name_ = "";
  bool shortWrite_ = false;
};

// A name for a %s field: "(null)" for a record that has none.
inline const char* DumpText(const char* text) { return text ? text : "(null)"; }
