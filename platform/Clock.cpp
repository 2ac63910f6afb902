/*
 * Milliseconds asks the installed source if there is one, else counts steady-clock time since
 * static initialisation; a ManualClock installs itself as that source, with itself as the context.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken during static initialisation so the count starts with the process.
const SteadyClock::time_point g_processStart = SteadyClock::now();
ClockSource g_source = nullptr;
void* g_context = nullptr;

uint32_t ManualSource(void* context) { return static_cast<ManualClock*>(context)->Now(); }

}  // namespace

uint32_t Milliseconds() {
  if (g_source) return g_source(g_context);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - g_processStart);
  // The cast keeps the count modulo 2^32, so it wraps after about 49.7 days.
  return static_cast<uint32_t>(elapsed.count());
}

void SetClockSource(ClockSource source, void* context) {
  g_source = source;
  g_context = context;
}

void ManualClock::Install() {
  SetClockSource(&ManualSource, this);
  installed_ = true;
}

void ManualClock::Uninstall() {
  // Clears the source only while this clock is the installed one, so a clock installed later stays
  // in place.
  if (installed_ && g_context == this) SetClockSource(nullptr, nullptr);
  installed_ = false;
}

ManualClock::~ManualClock() { Uninstall(); }

}  // namespace platform
