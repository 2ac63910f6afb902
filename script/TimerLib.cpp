#include "script/TimerLib.h"

#include <new>

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "script/ComponentMessages.h"

// Room for the slot array and every timer with its stopwatch, chunk headers
// included, so that a full table fits a managed block too (4096 bytes alone
// hold only a few).
int32_t TimerLib::BlockSizeFor(int32_t slots) {
  if (slots <= 0) return 4096;
  if (slots > 0x10000) slots = 0x10000;
  size_t perTimer = sizeof(Timer) + sizeof(Stopwatch) + 2 * (MemoryBlock::HeaderSize() + 32);
  size_t total = 4096 + MemoryBlock::HeaderSize() + sizeof(Timer*) * static_cast<size_t>(slots) +
                 perTimer * static_cast<size_t>(slots);
  return static_cast<int32_t>(total);
}

TimerLib::TimerLib(int32_t slotCount)
    : block_(MEMBLOCK_MANAGED, BlockSizeFor(slotCount), "Timer lib block"),
      slotCount_(slotCount > 0 ? slotCount : 0) {
  if (slotCount_ > 0) {
    slots_ = static_cast<Timer**>(block_.Alloc(sizeof(Timer*) * static_cast<size_t>(slotCount_)));
    if (slots_ == nullptr) {
      Log("TimerLib: no memory for %d timer slots\n", slotCount_);
      slotCount_ = 0;
    }
  }
  for (int32_t i = 0; i < slotCount_; ++i) slots_[i] = nullptr;
  message_.At(0)->SetString(kMessageName);
  message_.At(1)->SetInt(0);
  message_.SetCount(2);
}

TimerLib::~TimerLib() {
  for (int32_t i = 0; i < slotCount_; ++i)
    if (slots_[i] != nullptr) Free(slots_[i]);
  block_.Free(slots_);
}

TimerLib::Timer* TimerLib::Find(int32_t handle) const {
  auto* timer = ResolveHandle<Timer>(static_cast<uint32_t>(handle), HandleKind::Timer);
  // Another table's timers are not this one's to touch.
  return timer != nullptr && timer->owner == this ? timer : nullptr;
}

int32_t TimerLib::Create(float periodMs, uint32_t component, int32_t repeat) {
  int32_t slot = -1;
  for (int32_t i = 0; i < slotCount_ && slot < 0; ++i)
    if (slots_[i] == nullptr) slot = i;
  if (slot < 0) return -1;
  void* timerMemory = block_.Alloc(sizeof(Timer));
  void* watchMemory = block_.Alloc(sizeof(Stopwatch));
  if (timerMemory == nullptr || watchMemory == nullptr) {
    Log("TimerLib: no memory for a timer\n");
    block_.Free(timerMemory);
    block_.Free(watchMemory);
    return -1;
  }
  auto* timer = new (timerMemory) Timer{this, new (watchMemory) Stopwatch(), slot, repeat, periodMs,
                                        component, 0};
  timer->handle = Handles().Register(timer, HandleKind::Timer);
  // A handle is never 0 and never -1 in practice; either would be
  // indistinguishable from "none" for the scripts.
  if (timer->handle == 0 || static_cast<int32_t>(timer->handle) == -1) {
    Log("TimerLib: no handle for a timer\n");
    Free(timer);
    return -1;
  }
  slots_[slot] = timer;
  ++active_;
  timer->watch->Start();
  return static_cast<int32_t>(timer->handle);
}

void TimerLib::Free(Timer* timer) {
  if (timer->handle != 0) Handles().Release(timer->handle);
  if (timer->slot >= 0 && timer->slot < slotCount_ && slots_[timer->slot] == timer) {
    slots_[timer->slot] = nullptr;
    --active_;
  }
  timer->watch->~Stopwatch();
  block_.Free(timer->watch);
  timer->~Timer();
  block_.Free(timer);
}

void TimerLib::Destroy(int32_t handle) {
  if (Timer* timer = Find(handle)) Free(timer);
}

void TimerLib::Tick() {
  if (active_ <= 0) return;
  for (int32_t i = 0; i < slotCount_; ++i) {
    Timer* timer = slots_[i];
    if (timer == nullptr) continue;
    timer->watch->Stop();
    if (!(timer->watch->ElapsedMs() > static_cast<double>(timer->periodMs))) {
      timer->watch->Start();
      continue;
    }
    if (Handles().Resolve(timer->component, HandleKind::GuiComponent) == nullptr) {
      Log("TimerLib: timer %u dropped, its component %u no longer exists\n", timer->handle,
          timer->component);
      Free(timer);
      continue;
    }
    uint32_t handle = timer->handle;
    // The handler may have changed the list it was given: set both values
    // again for every message.
    message_.At(0)->SetString(kMessageName);
    message_.At(1)->SetInt(static_cast<int32_t>(handle));
    message_.SetCount(2);
    SendComponentMessage(timer->component, message_);
    // The handler may have destroyed this timer, and even created another in
    // the same slot: only the timer that fired is reset or freed.
    if (slots_[i] == nullptr || slots_[i]->handle != handle) continue;
    timer->watch->Reset();
    if (timer->repeat != 0)
      timer->watch->Start();
    else
      Free(timer);
  }
}
