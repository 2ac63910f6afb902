/*
 * Starts a program with posix_spawn. Prepare builds the file actions (a change of folder, closing
 * descriptors from 3 up) and the attributes (an empty signal mask, default signal actions).
 * SpawnSetup frees whichever of these were made. Start builds the argument vector, spawns the
 * program and, for a waited request, collects its exit status.
 */
#include "launcher/SpawnProgramStarter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// The environment handed to the child, so the child inherits the launcher's variables.
extern char** environ;

namespace {

// Frees the spawn attributes on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool actionsMade = false;
  bool attributesMade = false;
  ~SpawnSetup() {
    if (actionsMade) posix_spawn_file_actions_destroy(&actions);
    if (attributesMade) posix_spawnattr_destroy(&attributes);
  }
};

// Returns the first nonzero error code from the setup calls, or 0; the flags set at the end make
// the mask and default-signal settings take effect.
int Prepare(SpawnSetup& s, const ProgramRequest& request) {
  int rc = posix_spawn_file_actions_init(&s.actions);
  if (rc != 0) return rc;
  s.actionsMade = true;
  if (!request.workingDir.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&s.actions, request.workingDir.c_str());
    if (rc != 0) return rc;
  }
  // The launcher's window, sockets and files are none of the program's business.
  rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
  if (rc != 0) return rc;
  rc = posix_spawnattr_init(&s.attributes);
  if (rc != 0) return rc;
  s.attributesMade = true;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  rc = posix_spawnattr_setsigmask(&s.attributes, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&s.attributes, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&s.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  return rc;
}

}  // namespace

ProgramOutcome SpawnProgramStarter::Start(const ProgramRequest& request) {
  ProgramOutcome outcome;
  // An empty path fails with ENOENT before anything is set up, and pid stays 0.
  if (request.path.empty()) {
    outcome.error = ENOENT;
    return outcome;
  }
  std::vector<char*> argv;
  argv.reserve(request.argv.size() + 1);
  // The pointers borrow the request's strings, which outlive the spawn call; an empty argv uses
  // the path as argv[0], and the list ends with a null pointer.
  for (const std::string& word : request.argv) argv.push_back(const_cast<char*>(word.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(request.path.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  int rc = Prepare(setup, request);
  pid_t pid = 0;
  // The path is used as given, with no search of PATH.
  if (rc == 0) rc = posix_spawn(&pid, request.path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (rc != 0) {
    outcome.error = rc;
    return outcome;
  }
  outcome.pid = pid;
  if (!request.wait) return outcome;

  int status = 0;
  pid_t done;
  // A wait interrupted by a signal is retried; any other failure leaves exitStatus at -1.
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done == pid) {
    // A program ended by signal 15 reports 128 + 15 = 143.
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) outcome.exitStatus = 128 + WTERMSIG(status);
  }
  return outcome;
}
