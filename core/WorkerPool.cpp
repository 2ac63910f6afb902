#include "core/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The processors this process may run on.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One batch at a time: its jobs are handed out by an atomic counter, and
// the caller waits until every helper that joined has left.
class Pool {
public:
  // Runs the batch with up to `helpers` of the pool's threads; false when
  // another batch holds the pool (the caller then runs its jobs alone).
  bool Run(size_t count, unsigned helpers, const std::function<void(size_t)>& job) {
    std::unique_lock<std::mutex> batch(batch_, std::try_to_lock);
    if (!batch.owns_lock()) return false;
    Start(helpers);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      job_ = &job;
      count_ = count;
      next_ = 0;
      wanted_ = std::min(helpers, started_);
      ++generation_;
    }
    wake_.notify_all();
    Take();
    std::unique_lock<std::mutex> hold(mutex_);
    // A helper that has not joined by now finds nothing left and stays out.
    wanted_ = 0;
    done_.wait(hold, [&] { return busy_ == 0; });
    job_ = nullptr;
    return true;
  }

private:
  // Starts threads up to `helpers` (kept for the process's life); fewer
  // when the system refuses more.
  void Start(unsigned helpers) {
    for (; started_ < helpers; ++started_) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (...) {
        return;
      }
    }
  }

  void Take() {
    for (size_t i = next_++; i < count_; i = next_++) (*job_)(i);
  }

  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [&] { return generation_ != seen && wanted_ > 0; });
      seen = generation_;
      --wanted_;
      ++busy_;
      hold.unlock();
      Take();
      hold.lock();
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::mutex batch_;  // held by the caller whose batch runs
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  unsigned started_ = 0;  // threads started (they never end)
  const std::function<void(size_t)>* job_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  unsigned wanted_ = 0;  // helpers still to join the batch
  size_t busy_ = 0;    // helpers in the batch
  uint64_t generation_ = 0;
};

}  // namespace

void RunJobs(size_t count, unsigned helpers, const std::function<void(size_t)>& job) {
  helpers = std::min({helpers, kMostPoolHelpers, UsableProcessors() - 1});
  if (count > 1 && helpers > 0) {
    helpers = static_cast<unsigned>(std::min<size_t>(helpers, count - 1));
    // Never destroyed: its threads wait on it until the process ends.
    static Pool* pool = new Pool;
    if (pool->Run(count, helpers, job)) return;
  }
  for (size_t i = 0; i < count; ++i) job(i);
}
