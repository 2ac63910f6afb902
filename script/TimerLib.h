#pragma once
// The timer table of a script program. Scripts create timers that post the
// message ("Timer", handle) to a GUI component when their period has
// elapsed; the main loop calls Tick once a frame. Timers are named by handles
// of the shared registry, so a handle kept after its timer is gone names
// nothing, and a timer whose component has been deleted is dropped instead
// of posting to it.
#include <cstdint>

#include "core/MemoryBlock.h"
#include "core/Stopwatch.h"
#include "script/ScriptArgList.h"

class ScriptVM;

class TimerLib {
public:
  // A table of slotCount timers (16 for the application's program, 4 for a
  // game server's own).
  explicit TimerLib(int32_t slotCount);
  ~TimerLib();
  TimerLib(const TimerLib&) = delete;
  TimerLib& operator=(const TimerLib&) = delete;

  // Starts a timer of periodMs that posts to component, once or repeatedly.
  // Returns its handle, or -1 when every slot is in use.
  int32_t Create(float periodMs, uint32_t component, int32_t repeat);
  // Stops and frees the timer; an unknown or stale handle changes nothing.
  void Destroy(int32_t handle);
  // Once a frame: every timer whose stopwatch has run longer than its period
  // posts its message; a repeating timer starts over from 0 (the time past
  // the period is dropped), a one-shot timer is freed.
  void Tick();

  int32_t SlotCount() const { return slotCount_; }
  int32_t ActiveCount() const { return active_; }

  static constexpr const char* kMessageName = "Timer";

private:
  struct Timer {
    TimerLib* owner;
    Stopwatch* watch;
    int32_t slot;
    int32_t repeat;
    float periodMs;
    uint32_t component;
    uint32_t handle;
  };

  static int32_t BlockSizeFor(int32_t slots);
  Timer* Find(int32_t handle) const;
  void Free(Timer* timer);

  MemoryBlock block_;
  ScriptArgList message_;
  Timer** slots_ = nullptr;
  int32_t slotCount_ = 0;
  int32_t active_ = 0;
};

// Binds the twenty natives of timers, clocks and dates on vm, lib being
// their holder.
void RegisterTimerNatives(ScriptVM& vm, TimerLib& lib);
