#pragma once
// The time limit of a run (a program's --seconds) while scripts run: once
// the time given has passed, the running script is asked to stop
// (ScriptRequestStop with kScriptStopTimeLimit), and again every tenth of a
// second after, so a script that starts later is stopped too; the host
// ends its run when it next sees Expired(). A thread of the timer's own
// keeps the time, since the host's own loop does not turn while a script
// runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ScriptStopTimer {
public:
  ScriptStopTimer() = default;
  ~ScriptStopTimer();  // disarms
  ScriptStopTimer(const ScriptStopTimer&) = delete;
  ScriptStopTimer& operator=(const ScriptStopTimer&) = delete;

  // Starts counting seconds from now, again from now when it was counting
  // already (an expired timer stays expired).
  void Arm(double seconds) { Start(seconds, false); }
  // Counts seconds from now afresh, expired or not (Expired() is false until
  // they pass): a program's shutdown gives the scripts it runs a time of
  // their own once the run's is up.
  void Restart(double seconds) { Start(seconds, true); }
  // Stops counting and asking; Expired() keeps what it was.
  void Disarm();
  bool Expired() const { return expired_.load(std::memory_order_acquire); }

private:
  void Start(double seconds, bool afresh);
  void Watch();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  std::atomic<bool> expired_{false};
};
