/*
 * NoteEndSignal records the signal and calls the hook. EndBySignal later resets that signal to its
 * default action and raises it again, so the process ends as the signal itself would have ended
 * it.
 */
#include "platform/ProgramSignals.h"

#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t g_endSignal = 0;
void (*volatile g_endHook)(int) = nullptr;

void NoteEndSignal(int signal) {
  g_endSignal = signal;
  // The hook is read once into a local, so the test and the call see the same pointer.
  if (void (*hook)(int) = g_endHook) hook(signal);
}

}  // namespace

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void CatchEndSignals(void (*hook)(int signal)) {
  g_endHook = hook;
  struct sigaction action {};
  action.sa_handler = &NoteEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal the process was started ignoring (SIGINT in a shell's
    // background job) stays ignored.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

int EndSignal() { return g_endSignal; }

void EndBySignal() {
  const int signal = g_endSignal;
  if (signal == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Without this reset, raise would only run NoteEndSignal again and return.
  sigaction(signal, &action, nullptr);
  std::raise(signal);
}

}  // namespace platform
