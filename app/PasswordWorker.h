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

  PasswordWorker() = default;
  ~PasswordWorker();
  PasswordWorker(const PasswordWorker&) = delete;
  PasswordWorker& operator=(const PasswordWorker&) = delete;

  // Queues the check of password against a stored hash: the job's number
  // (1 and up), 0 when too many jobs wait.
  int32_t StartCheck(const std::string& password, const std::string& stored, uint32_t component);
  // Queues the making of a new stored hash of password.
  int32_t StartMake(const std::string& password, uint32_t component);
  // The job is dropped: it does not run if it has not started, and its
  // answer is not posted. Unknown and finished jobs are ignored.
  void Drop(int32_t job);
  // Posts the answers of the jobs done since the last call; their count.
  int32_t Deliver();
  // Jobs queued or running, whose answer has not been delivered.
  size_t Pending();

private:
  struct Job {
    int32_t id = 0;
    bool make = false;
    std::string password;
    std::string stored;
    uint32_t component = 0;
    bool ok = false;
    std::string hash;
  };
  int32_t Queue(Job job);
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::vector<Job> done_;
  size_t running_ = 0;
  int32_t runningId_ = 0;
  bool runningDropped_ = false;
  bool stop_ = false;
  int32_t lastId_ = 0;
  std::thread thread_;  // started with the first job
};
