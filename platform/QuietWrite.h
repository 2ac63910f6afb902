#pragma once
// Writes to a file that may be a pipe (a name given on the command line:
// a recording, a log) without ever stopping the program: a pipe opened by
// OpenFile does not wait for its reader, and a reader that has gone away
// gives an error (EPIPE) rather than the signal that would end the process.
#include <sys/types.h>

#include <cstddef>

namespace platform {

// Writes size bytes to fd with SIGPIPE held off for the calling thread;
// the bytes written, or -1 with errno set (EPIPE: no reader any more,
// EAGAIN: the reader is behind and the bytes are dropped). A SIGPIPE
// that was already pending for another reason stays pending.
ssize_t WriteQuietly(int fd, const void* data, size_t size);

}  // namespace platform
