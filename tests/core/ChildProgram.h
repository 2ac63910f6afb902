#pragma once
// A program of the build run as a child process, for the program tests: its
// output (stdout and stderr) and how it ended, by an exit status or by a
// signal. The child starts with the default action for every signal (a
// shell's background job would ignore SIGINT), optionally under a file-size
// limit, and can be sent a signal once its output shows a marker. A child
// that is still running at the deadline is killed and said to be so, so a
// program that cannot be stopped fails its test instead of hanging it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/ScratchDir.h"

namespace zdtest {

struct ChildRun {
  std::string output;
  int exitCode = -1;   // -1 when it did not exit
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool killed = false; // still running at the deadline (then SIGKILL)
  bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
  std::string Show() const {
    return "exit " + std::to_string(exitCode) + ", signal " + std::to_string(signal) +
           (killed ? ", killed at the deadline" : "") + "\n" + output;
  }
};

struct ChildOptions {
  std::string folder = ".";         // the child's current directory
  std::vector<std::string> env;     // "NAME=VALUE" added to the environment
  long fileSizeLimit = -1;          // bytes, -1 for none
  int signal = 0;                   // sent once the output holds marker
  std::string marker;
  double afterMarkerSeconds = 0.5;  // waited between the marker and the signal
  double deadlineSeconds = 120;
};

inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildOptions& options = {}) {
  ChildRun r;
  ScratchDir scratch;
  const std::string outFile = scratch / "output.txt";
  // Everything the child needs is made before the fork: the child only
  // makes system calls until it runs the program.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The names given come first: the first of two equal names counts.
  for (const std::string& e : options.env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(options.folder.c_str()) != 0) ::_exit(126);
    const int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (options.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.deadlineSeconds));
  bool signalled = options.signal == 0;
  Clock::time_point markerSeen{};
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.killed = true;
      break;
    }
    if (!signalled) {
      if (markerSeen == Clock::time_point{}) {
        if (ReadWholeFile(outFile).find(options.marker) != std::string::npos) markerSeen = Clock::now();
      } else if (Clock::now() - markerSeen >= std::chrono::duration<double>(options.afterMarkerSeconds)) {
        ::kill(pid, options.signal);
        signalled = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.output = ReadWholeFile(outFile);
  if (!r.killed && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (!r.killed && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace zdtest
