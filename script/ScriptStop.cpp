#include "script/ScriptStop.h"

namespace script_stop {

std::atomic<int> g_request{0};

namespace {
// Script runs in progress in the process (nested ones counted each).
std::atomic<int> g_running{0};
std::atomic<int> g_stops{0};
}  // namespace

int Take() {
  const int reason = g_request.exchange(0, std::memory_order_relaxed);
  if (reason != 0) g_stops.fetch_add(1, std::memory_order_relaxed);
  return reason;
}

void RunBegins() { g_running.fetch_add(1, std::memory_order_acq_rel); }

void RunEnds() {
  // A request that came as the last call was ending is for no script.
  if (g_running.fetch_sub(1, std::memory_order_acq_rel) == 1) g_request.store(0, std::memory_order_relaxed);
}

}  // namespace script_stop

void ScriptRequestStop(int reason) {
  if (reason != 0 && script_stop::g_running.load(std::memory_order_acquire) > 0)
    script_stop::g_request.store(reason, std::memory_order_relaxed);
}

int ScriptStopCount() { return script_stop::g_stops.load(std::memory_order_relaxed); }
