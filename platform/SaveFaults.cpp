/*
 * Keeps one process-wide armed fault behind a mutex. The arming calls set which step fails, how
 * many of its calls pass first and with what errno. SaveStepFails, asked before each save step,
 * counts matching calls down, fails the chosen one and disarms, so each arming fires at most once.
 */
#include "platform/SaveFaults.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

struct Armed {
  std::mutex lock;
  // Read without the lock as a cheap first check, and read again under the lock because another
  // thread may have disarmed in between.
  std::atomic<bool> any{false};
  SaveStep step = SaveStep::kCount;
  int left = 0;  // calls of step still to pass before the failing one
  int error = 0;
  bool stop = false;  // the process ends there instead
  bool fired = false;
};

Armed& Faults() {
  static Armed armed;
  return armed;
}

}  // namespace

const char* SaveStepName(SaveStep step) {
  switch (step) {
    case SaveStep::kCreate: return "create";
    case SaveStep::kMark: return "mark";
    case SaveStep::kWrite: return "write";
    case SaveStep::kFlush: return "flush";
    case SaveStep::kSync: return "sync";
    case SaveStep::kClose: return "close";
    case SaveStep::kRename: return "rename";
    case SaveStep::kFolderSync: return "folder sync";
    case SaveStep::kCount: break;
  }
  return "?";
}

namespace {

void Arm(SaveStep step, int nth, int error, bool stop) {
  Armed& a = Faults();
  std::lock_guard<std::mutex> hold(a.lock);
  a.stop = stop;
  a.step = step;
  // nth of 1 or less lets no call pass; nth 3 sets left to 2, so two calls go through and the
  // third fails.
  a.left = nth > 0 ? nth - 1 : 0;
  a.error = error;
  a.fired = false;
  a.any.store(true);
}

}  // namespace

void FailSaveStep(SaveStep step, int nth, int error) { Arm(step, nth, error, false); }
void StopAtSaveStep(SaveStep step, int nth) { Arm(step, nth, 0, true); }

void ClearSaveFaults() {
  Armed& a = Faults();
  std::lock_guard<std::mutex> hold(a.lock);
  // Clearing any makes the next SaveStepFails return at its first check; step reset to kCount
  // matches no real step.
  a.any.store(false);
  a.step = SaveStep::kCount;
  a.fired = false;
}

bool SaveFaultFired() {
  Armed& a = Faults();
  std::lock_guard<std::mutex> hold(a.lock);
  return a.fired;
}

bool SaveStepFails(SaveStep step) {
  Armed& a = Faults();
  if (!a.any.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> hold(a.lock);
  if (!a.any.load() || a.step != step) return false;
  if (a.left > 0) {
    --a.left;
    return false;
  }
  // Stop mode ends the process at once, with no destructors run and no stdio buffers flushed.
  if (a.stop) std::_Exit(137);
  // One failure an arming: the calls after it go through again.
  a.any.store(false);
  a.fired = true;
  errno = a.error;
  return true;
}

}  // namespace platform
