#pragma once
// Stopping a script from outside the interpreter. A program that must end
// while a script runs (a signal asks it to, or the run's time is up) asks
// here, from a signal handler or another thread. The interpreter looks at
// the request where every backward jump and every call passes, so even a
// script that never returns stops: the call it was in, and every call it
// was made from, return as after a fault, and the log names the reason, the
// function and the instruction where it stopped.
//
// A request is for the scripts running when it is made: one made while no
// script runs is dropped (the host sees the signal or the time itself
// between scripts), and one still pending when the outermost script call
// ends is forgotten.
#include <atomic>

// The reason of a stop for the run's time limit; any other reason is the
// number of the signal that asked for it.
constexpr int kScriptStopTimeLimit = 1000;

// Asks the scripts that run now to stop; safe in a signal handler and from
// any thread.
void ScriptRequestStop(int reason);

// How many scripts were stopped since the process started, so a host can
// tell a stopped call from a faulted one.
int ScriptStopCount();

// For the interpreter and ScriptMachine::Run (not for other users).
namespace script_stop {
extern std::atomic<int> g_request;  // the pending reason, 0 for none
// Whether a stop is pending: one load, cheap enough for every backward jump.
[[gnu::always_inline]] inline bool Asked() { return g_request.load(std::memory_order_relaxed) != 0; }
// Takes the pending request and counts the stop: its reason, 0 for none.
int Take();
// Brackets every run of script code from the host or a native.
void RunBegins();
void RunEnds();
}  // namespace script_stop
