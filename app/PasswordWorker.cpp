/*
 * One worker thread, started by the first Queue, takes jobs from waiting_ under mutex_. It runs
 * each hash with the lock released and puts the answer in done_, which Deliver swaps out on the
 * main thread and posts as component messages. Scheduling state lives in served_, a bounded list
 * of Served records keyed by three strings per job: the share, the share with its network, and the
 * share with its address. The worker stamps their turns as each job starts, and NextJob compares
 * those turns. now_ is written only by Queue and Deliver and read by the worker under the same
 * lock, so failures are forgiven against the clock the main thread last read.
 */
#include "app/PasswordWorker.h"

#include <openssl/crypto.h>

#include "app/AddressNetwork.h"
#include "app/PasswordHash.h"
#include "platform/Clock.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"
#include "script/ScriptValue.h"

namespace {

void Wipe(std::string& secret) {
  // Clearing alone would leave the password's bytes in the string's buffer, so they are
  // overwritten first.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

}  // namespace

PasswordWorker::~PasswordWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is set under the lock so Run's wait predicate sees it. A job already hashing finishes
    // before join returns, and Run exits at its next wait.
    stop_ = true;
    for (Job& job : waiting_) Wipe(job.password);
    waiting_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int32_t PasswordWorker::StartCheck(const std::string& password, const std::string& stored, uint32_t component,
                                   const std::string& share, bool ahead, const std::string& address) {
  Job job;
  job.password = password;
  job.stored = stored;
  job.component = component;
  job.share = share;
  job.ahead = ahead;
  return Queue(std::move(job), address);
}

int32_t PasswordWorker::StartMake(const std::string& password, uint32_t component, const std::string& share,
                                  bool ahead, const std::string& address) {
  Job job;
  job.make = true;
  job.password = password;
  job.component = component;
  job.share = share;
  job.ahead = ahead;
  return Queue(std::move(job), address);
}

// A linear search over at most kMostShares entries. A new entry takes the current turn_, so it
// counts as just served and sorts behind entries with older turns.
PasswordWorker::Served& PasswordWorker::ShareOf(const std::string& share) {
  for (Served& s : served_)
    if (s.share == share) return s;
  if (served_.size() < kMostShares) {
    served_.push_back({share, turn_});
    return served_.back();
  }
  // The share served longest ago makes room.
  Served* oldest = &served_.front();
  // The entry with the lowest turn is overwritten whole, so its failure count is lost too.
  for (Served& s : served_)
    if (s.turn < oldest->turn) oldest = &s;
  *oldest = {share, turn_};
  return *oldest;
}

uint32_t PasswordWorker::RecentFailures(const Served& served) const {
  // Integer division forgives one failure per full kForgiveMs. For example, 3 failures with the
  // last one 45000 ms ago gives 45000 / 20000 = 2 forgiven, so 1 is recent.
  const uint32_t forgiven = (now_ - served.failedAt) / kForgiveMs;
  return served.failures > forgiven ? served.failures - forgiven : 0;
}

void PasswordWorker::CountCheck(const std::string& turnKey, bool ok) {
  Served& served = ShareOf(turnKey);
  // A failure adds to the failures not yet forgiven, not to the raw count, and failedAt restarts.
  // Two failures from 25000 ms ago become 1 + 1 = 2.
  served.failures = ok ? 0 : RecentFailures(served) + 1;
  served.failedAt = now_;
}

std::deque<PasswordWorker::Job>::iterator PasswordWorker::NextJob() {
  // The share served longest ago; of its jobs, one that goes ahead, else
  // one of the addresses that failed least of late, and of those the one of
  // the network served longest ago, then of the address served longest ago
  // (the oldest job on a tie).
  auto next = waiting_.end();
  uint64_t nextTurn = 0, nextNetworkTurn = 0, nextAddressTurn = 0;
  uint32_t nextFailures = 0;
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    const uint64_t turn = ShareOf(it->share).turn;
    const uint64_t networkTurn = ShareOf(it->networkKey).turn;
    const Served& address = ShareOf(it->turnKey);
    const uint64_t addressTurn = address.turn;
    const uint32_t failures = RecentFailures(address);
    bool better;
    // Each level breaks ties of the one above with a strict comparison. A job therefore replaces
    // the choice only when it is strictly better, so on a full tie the earliest job in waiting_
    // stays chosen, and that is the oldest because jobs are appended in order.
    if (next == waiting_.end() || turn != nextTurn)
      better = next == waiting_.end() || turn < nextTurn;
    else if (it->ahead != next->ahead)
      better = it->ahead;
    else if (failures != nextFailures)
      better = failures < nextFailures;
    else if (networkTurn != nextNetworkTurn)
      better = networkTurn < nextNetworkTurn;
    else
      better = addressTurn < nextAddressTurn;
    if (better) {
      next = it;
      nextTurn = turn;
      nextNetworkTurn = networkTurn;
      nextAddressTurn = addressTurn;
      nextFailures = failures;
    }
  }
  return next;
}

int32_t PasswordWorker::Queue(Job job, const std::string& address) {
  int32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = platform::Milliseconds();
    // The running job counts toward kMostWaiting, so with 31 waiting and 1 running the next job is
    // refused. A refused job's password is wiped at once.
    if (stop_ || waiting_.size() + running_ >= kMostWaiting) {
      Wipe(job.password);
      return 0;
    }
    // Ids wrap from INT32_MAX back to 1, never 0, because 0 means refused to the callers and Drop
    // ignores it.
    lastId_ = lastId_ == INT32_MAX ? 1 : lastId_ + 1;
    id = job.id = lastId_;
    // The share and its address within it are counted as served by now
    // when they are new: a newcomer takes its turn after those that wait.
    job.turnKey = job.share + '\n' + address;
    // The newline separators keep the share, network and address keys from matching one another or
    // a bare share.
    job.networkKey = job.share + "\nnetwork " + addressnetwork::Of(address);
    ShareOf(job.share);
    ShareOf(job.networkKey);
    ShareOf(job.turnKey);
    waiting_.push_back(std::move(job));
    // The thread is made only once. joinable stays true until the destructor joins it.
    if (!thread_.joinable()) thread_ = std::thread(&PasswordWorker::Run, this);
  }
  wake_.notify_one();
  return id;
}

void PasswordWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // While held_ is set no job starts, but stop_ still ends the wait so the destructor can join.
    wake_.wait(lock, [this] { return stop_ || (!held_ && !waiting_.empty()); });
    if (stop_) return;
    const auto next = NextJob();
    Job job = std::move(*next);
    waiting_.erase(next);
    // All three keys get the same new turn value, which makes them the most recently served.
    ShareOf(job.share).turn = ++turn_;
    ShareOf(job.networkKey).turn = turn_;
    ShareOf(job.turnKey).turn = turn_;
    ++running_;
    runningId_ = job.id;
    runningDropped_ = false;
    // The lock is released during the hash so Queue, Drop, Deliver and Pending do not wait the
    // fraction of a second it takes.
    lock.unlock();
    if (job.make) {
      job.hash = passwordhash::Make(job.password);
      job.ok = !job.hash.empty();
    } else {
      job.ok = passwordhash::Check(job.password, job.stored);
    }
    Wipe(job.password);
    lock.lock();
    // A wrong password puts its address behind the others in its share's
    // turns, whether or not its connection is still there to hear it.
    if (!job.make) CountCheck(job.turnKey, job.ok);
    --running_;
    runningId_ = 0;
    // If Drop marked this job while it ran, the answer is discarded here. The password was already
    // wiped either way.
    if (!runningDropped_) done_.push_back(std::move(job));
  }
}

void PasswordWorker::Hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
  }
  // The notify makes a waiting worker recheck held_ once it is let go.
  wake_.notify_one();
}

void PasswordWorker::Drop(int32_t job) {
  if (job == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A running job cannot be stopped, so it is only marked, and Run discards its answer.
  if (runningId_ == job) runningDropped_ = true;
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
    if (it->id == job) {
      Wipe(it->password);
      waiting_.erase(it);
      break;
    }
  for (auto it = done_.begin(); it != done_.end(); ++it)
    if (it->id == job) {
      done_.erase(it);
      break;
    }
}

int32_t PasswordWorker::Deliver() {
  std::vector<Job> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = platform::Milliseconds();
    // The answers are taken under the lock but posted outside it, so SendComponentMessage runs
    // without the mutex held. The one message is reused, and every field is set again for each
    // job.
    done.swap(done_);
  }
  ScriptArgList message;
  for (const Job& job : done) {
    message.At(0)->SetString(kMessageName);
    message.At(1)->SetInt(job.id);
    message.At(2)->SetInt(job.ok ? 1 : 0);
    message.At(3)->SetString(job.hash.c_str());
    message.SetCount(4);
    SendComponentMessage(job.component, message);
  }
  return static_cast<int32_t>(done.size());
}

size_t PasswordWorker::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  // running_ is 0 or 1, because a single thread runs one job at a time.
  return waiting_.size() + running_ + done_.size();
}
