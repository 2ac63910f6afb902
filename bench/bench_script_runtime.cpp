// Runtime library benchmarks: the timer table's once-a-frame tick, idle and
// with a full table of timers that are not yet due (it should stay a walk of
// the slots, a few hundred nanoseconds), and the duration and money formats
// the game's screens call for every row they draw.
#include <benchmark/benchmark.h>

#include "core/HandleRegistry.h"
#include "platform/Clock.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"

namespace {

void BM_TimerTickIdle(benchmark::State& state) {
  TimerLib timers(16);
  for (auto _ : state) timers.Tick();
}
BENCHMARK(BM_TimerTickIdle);

void BM_TimerTickFullNotDue(benchmark::State& state) {
  platform::ManualClock clock(1000);
  clock.Install();
  int component = 0;
  uint32_t handle = Handles().Register(&component, HandleKind::GuiComponent);
  TimerLib timers(16);
  for (int i = 0; i < 16; ++i) timers.Create(1e9f, handle, 1);
  for (auto _ : state) {
    clock.Advance(1);
    timers.Tick();
  }
  Handles().Release(handle);
}
BENCHMARK(BM_TimerTickFullNotDue);

void BM_FormatHms(benchmark::State& state) {
  char text[32];
  float x = 0.0f;
  for (auto _ : state) {
    FormatHms(x, text, sizeof text);
    benchmark::DoNotOptimize(text);
    x += 7.3f;
  }
}
BENCHMARK(BM_FormatHms);

void BM_FormatMonetary(benchmark::State& state) {
  char text[32];
  float x = 0.0f;
  for (auto _ : state) {
    FormatMonetary(x, text, sizeof text);
    benchmark::DoNotOptimize(text);
    x += 1234.5f;
  }
}
BENCHMARK(BM_FormatMonetary);

}  // namespace

BENCHMARK_MAIN();
