#pragma once
// Makes and checks the network game's password hashes on a thread of its
// own: a hash takes a fraction of a second (PasswordHash.h), which the
// host's frame must not wait for. A job names the script component that
// asks; once it is done, Deliver (on the main thread, once a frame) posts
//   "PasswordChecked" (job, ok, hash)
// to that component as an engine message: ok is 1 when the password checked
// or the hash was made, and hash is the new hash of a make ("" otherwise).
// A peer cannot post that message (it is one of the engine's events).
//
// The passwords are wiped from memory once hashed. At most kMostWaiting jobs
// wait at once; more are refused (Start gives 0), so a flood of logins
// queues no unbounded work. A job whose asker is gone (its connection
// closed) is dropped: one that waits never runs, and the answer of one that
// runs is never posted, so a closed connection holds no place in the queue.
//
// Each job names its share (the player its login names), the address it
// came from, and whether it goes ahead of its share's others (a player's
// login from an address he got in from before). The worker serves the
// shares in turn: the next job is one of the share served longest ago (a
// share is first counted as served when its first job comes), whatever
// the other shares hold, so that no player, nor a crowd of new names, keeps
// another's check waiting for more than one job each. Within the share, a
// job that goes ahead runs first, then the addresses whose checks of the
// share failed least of late (one failure is forgotten every kForgiveMs,
// and a check that passes forgets them all), then the networks of the
// addresses take turns (AddressNetwork.h), and the addresses of each
// network (the one served longest ago first): guessers of one player's
// password from many addresses hold his own check back by one job at most
// from an address of his; from a new one, by one job once each of them has
// guessed wrong (a right password from an address that never failed goes
// next), and by one job a network before that. The last kMostShares
// shares, networks and addresses served are remembered.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PasswordWorker {
public:
  static constexpr size_t kMostWaiting = 32;
  static constexpr const char* kMessageName = "PasswordChecked";
  static constexpr size_t kMostShares = 512;
  static constexpr uint32_t kForgiveMs = 20000;

  PasswordWorker() = default;
  ~PasswordWorker();
  PasswordWorker(const PasswordWorker&) = delete;
  PasswordWorker& operator=(const PasswordWorker&) = delete;

  // Queues the check of password against a stored hash: the job's number
  // (1 and up), 0 when too many jobs wait.
  int32_t StartCheck(const std::string& password, const std::string& stored, uint32_t component,
                     const std::string& share = "", bool ahead = false, const std::string& address = "");
  // Queues the making of a new stored hash of password.
  int32_t StartMake(const std::string& password, uint32_t component, const std::string& share = "",
                    bool ahead = false, const std::string& address = "");
  // The job is dropped: it does not run if it has not started, and its
  // answer is not posted. Unknown and finished jobs are ignored.
  void Drop(int32_t job);
  // Posts the answers of the jobs done since the last call; their count.
  int32_t Deliver();
  // Jobs queued or running, whose answer has not been delivered.
  size_t Pending();
  // While held, the worker starts no new job (one running finishes); the jobs
  // queued meanwhile are served in their turns once it is let go, as though
  // they had all come at once.
  void Hold(bool held);

private:
  struct Job {
    int32_t id = 0;
    bool make = false;
    std::string password;
    std::string stored;
    uint32_t component = 0;
    std::string share;
    std::string turnKey;     // share and address: whose turn within the share
    std::string networkKey;  // share and the address's network
    bool ahead = false;
    bool ok = false;
    std::string hash;
  };
  struct Served {
    std::string share;
    uint64_t turn = 0;
    uint32_t failures = 0;  // checks of the share from the address that failed
    uint32_t failedAt = 0;  // when the last of them was answered (the clock's ms)
  };
  int32_t Queue(Job job, const std::string& address);
  void Run();
  // The waiting job to run next (waiting_ is not empty); the mutex is held.
  std::deque<Job>::iterator NextJob();
  // The entry of the share, made as served by now when it has none.
  Served& ShareOf(const std::string& share);
  // The failures of an address's checks of its share not yet forgiven by now_.
  uint32_t RecentFailures(const Served& served) const;
  // A check of the share from the address (its turn key) answered.
  void CountCheck(const std::string& turnKey, bool ok);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::vector<Job> done_;
  size_t running_ = 0;
  int32_t runningId_ = 0;
  bool runningDropped_ = false;
  bool stop_ = false;
  bool held_ = false;
  int32_t lastId_ = 0;
  uint64_t turn_ = 0;
  uint32_t now_ = 0;  // the clock as the main thread last read it (Queue, Deliver)
  std::vector<Served> served_;
  std::thread thread_;  // started with the first job
};
