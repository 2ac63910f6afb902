#pragma once
// The whole of a small file read by name through the one file layer
// (OpenFile): a pipe, a device, a socket or a folder is refused without
// waiting and without reading from it, the file's size is weighed before a
// byte is read, and a file that grows while it is read is read no further
// than the limit. For the settings, replays, fonts and other files a
// program reads whole.
#include <cstddef>
#include <string>

namespace platform {

// Reads the file name names (resolved as OpenFile resolves it) into *bytes
// when it holds at most maxBytes. False, with *bytes empty and *why saying
// what was wrong ("a pipe, not a regular file", "larger than the 1048576
// bytes it may have", the system's reason), otherwise.
bool ReadFileContents(const char* name, size_t maxBytes, std::string* bytes, std::string* why);
// The reason ReadFileContents gives for a file above maxBytes.
std::string TooLargeReason(size_t maxBytes);

}  // namespace platform
