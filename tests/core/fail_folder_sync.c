// Preloaded (LD_PRELOAD) into a program under test: every fsync of a folder
// fails with EIO, as on a disk that fails after a rename; every other fsync
// is the system's own. A program test sees through it what a save says when
// its new file is in place but its folder cannot be synced.
#define _GNU_SOURCE
#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

int fsync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_fsync, fd);
}
