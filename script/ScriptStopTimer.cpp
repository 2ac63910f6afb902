/*
 * A watcher thread, started by the first Start and joined by Disarm, waits under mutex_ until
 * deadline_, then marks the timer expired and asks the running script to stop, again every
 * kAskAgain while armed_ holds. Start moves the deadline and wakes the watcher so it waits toward
 * the new time.
 */
#include "script/ScriptStopTimer.h"

#include "script/ScriptStop.h"

namespace {

// How often an expired timer asks again.
constexpr std::chrono::milliseconds kAskAgain(100);

}  // namespace

ScriptStopTimer::~ScriptStopTimer() { Disarm(); }

void ScriptStopTimer::Start(double seconds, bool afresh) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (afresh) expired_.store(false, std::memory_order_release);
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  armed_ = true;
  if (!thread_.joinable()) thread_ = std::thread(&ScriptStopTimer::Watch, this);
  wake_.notify_all();
}

void ScriptStopTimer::Disarm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    wake_.notify_all();
  }
  // The join comes after the lock is released, since Watch needs the mutex to see armed_ turn
  // false.
  if (thread_.joinable()) thread_.join();
}

void ScriptStopTimer::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (armed_) {
    const auto now = std::chrono::steady_clock::now();
    // Once expired, the watcher keeps asking even after Arm moves the deadline; only Restart
    // clears it.
    if (now < deadline_ && !Expired()) {
      wake_.wait_until(lock, deadline_);
      continue;
    }
    expired_.store(true, std::memory_order_release);
    ScriptRequestStop(kScriptStopTimeLimit);
    wake_.wait_for(lock, kAskAgain);
  }
}
