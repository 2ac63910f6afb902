#pragma once
// A text file the tools write (dumps, listings, script declarations),
// through the one replacing writer (platform/ReplacingFile): Open makes its
// temporary file beside the target, the text is collected in memory,
// printf-style lines of any length (a stream's own Printf stops at 1023
// characters, which would cut long names out of a dump), and Close writes
// it and replaces the file whole, or leaves the old file as it was and logs
// why (a full disk, a file-size limit, a target that is not a regular file).
#include <string>

#include "platform/ReplacingFile.h"

class DumpFile {
public:
  // 0, or 1 (with a log line saying why) when the file cannot be written
  // there (no name, a missing folder, a target that is not a regular file).
  int Open(const char* fileName);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Appends text as it is.
  void Write(const std::string& text);
  // Writes the file: 0, or 2 when it could not be written whole (the old
  // file is then as it was, and a log line says why); 1 when not open. A
  // file put in place whose folder could not be synced is written (0), with
  // a log line saying it may not be on the disk yet.
  int Close();
  // Drops what was written: the file stays as it was.
  void Discard();
  bool IsOpen() const { return file_.IsOpen(); }

  // Writes text as the whole new content of fileName; false (with a log
  // line saying why) when it could not be written.
  static bool Save(const char* fileName, const std::string& text);

private:
  std::string name_;
  std::string text_;
  platform::ReplacingFile file_;
};

// A name for a %s field: "(null)" for a record that has none.
inline const char* DumpText(const char* text) { return text ? text : "(null)"; }
