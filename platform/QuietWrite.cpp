/*
 * Writes to a descriptor with SIGPIPE blocked for the calling thread, so a reader that has gone
 * away gives EPIPE instead of the signal; the thread's old mask is then put back and errno is
 * restored to the write's.
 */
#include "platform/QuietWrite.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

ssize_t WriteQuietly(int fd, const void* data, size_t size) {
  sigset_t pipeSignal, before, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigemptyset(&pending);
  (void)::sigpending(&pending);
  // Checked before blocking, so that a SIGPIPE pending from elsewhere is never taken by the wait
  // below.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  (void)::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  ssize_t written;
  do {
    written = ::write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  // The signal this write raised is taken back before it is let through.
  if (written < 0 && error == EPIPE && !wasPending) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

}  // namespace platform
