#pragma once
// Data and scripts name files with backslashes and in any letter case. These
// turn a name into a Linux path: "\" becomes "/", and where an entry does not
// exist exactly, the one entry of its folder whose name matches ignoring case
// (ASCII and Windows-1252 letters) is used instead.
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace platform {

// The name with separators turned and each existing component matched
// ignoring case. Components that do not exist are kept as written.
std::string ResolvePath(const char* name);
// fopen on the resolved path. Binary and text modes behave alike here; text
// readers drop the CR of CR LF themselves (see StripCarriageReturns).
//
// The file is opened without waiting and looked at before anything is read:
// a pipe, a device, a socket or a folder is refused (null, errno set, and
// *refused, when given, says what it is: "a pipe, not a regular file"), so
// a reader never blocks on a FIFO nobody writes to, nor reads a folder. A
// mode that only writes ("w", "a") also takes a device or a pipe with a
// reader (a log written to a terminal), never a folder; it too is opened
// without waiting (a pipe without a reader is refused, not waited on), and
// a pipe or socket written to stays so: a write that would wait for its
// reader fails instead (EAGAIN), so a reader that stops reading never holds
// the program. WriteQuietly (QuietWrite.h) also keeps a pipe whose reader
// left from raising SIGPIPE.
FILE* OpenFile(const char* name, const char* mode, const char** refused = nullptr);
// What st is when it is not a regular file ("a folder, not a regular file",
// "a pipe, not a regular file", ...); null for a regular file.
const char* NotARegularFile(const struct stat& st);
bool FileExists(const char* name);
// Removes the CR of every CR LF pair in place; returns the new length.
size_t StripCarriageReturns(char* text, size_t length);
// Case-insensitive Windows-1252 compare of two names.
bool NamesEqualIgnoreCase(const char* a, const char* b);
// Windows wildcard match: '*' any run, '?' one character, ignoring case.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace platform
