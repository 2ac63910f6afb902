// The password worker: hashes are made and checked on its own thread, the
// caller only queues them; the answers reach the asking component as the
// engine's "PasswordChecked" messages when the loop delivers them, and a
// flood of jobs is refused past its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/PasswordHash.h"
#include "app/PasswordWorker.h"
#include "platform/Clock.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"
#include "script/ScriptValue.h"

namespace {

struct Answer {
  uint32_t component;
  int32_t job, ok;
  std::string hash;
  MessageOrigin origin;
};

class PasswordWorkerTest : public ::testing::Test {
protected:
  void SetUp() override { SetComponentMessageHandler(&PasswordWorkerTest::Record, this); }
  void TearDown() override { SetComponentMessageHandler(nullptr, nullptr); }

  // Delivers until count answers have come (or ten seconds went by).
  void DeliverUntil(PasswordWorker& worker, size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers.size() < count && std::chrono::steady_clock::now() < end) {
      worker.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static int Record(uint32_t component, ScriptArgList& m, MessageOrigin origin, void* context) {
    auto* self = static_cast<PasswordWorkerTest*>(context);
    EXPECT_STREQ(m.At(0)->Text(), "PasswordChecked");
    EXPECT_EQ(m.Count(), 4);
    self->answers.push_back({component, m.At(1)->Int(), m.At(2)->Int(), m.At(3)->Text(), origin});
    return 1;
  }

  std::vector<Answer> answers;
};

TEST_F(PasswordWorkerTest, ChecksAndMakesOffTheCallersThreadAndAnswersTheAsker) {
  // A hash of few rounds checks as quickly as any: the rounds are the
  // stored hash's own.
  const std::string stored = passwordhash::Make("sesame", 1000);
  ASSERT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
  PasswordWorker worker;
  const int32_t right = worker.StartCheck("sesame", stored, 7);
  const int32_t wrong = worker.StartCheck("Sesame", stored, 7);
  const int32_t made = worker.StartMake("hunter2", 9);
  ASSERT_GT(right, 0);
  ASSERT_GT(wrong, right);
  ASSERT_GT(made, wrong);
  // Nothing is answered but by the loop's delivery.
  EXPECT_TRUE(answers.empty());
  DeliverUntil(worker, 3);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(worker.Pending(), 0u);
  for (const Answer& a : answers) {
    EXPECT_EQ(a.origin, MessageOrigin::Engine);
    if (a.job == right) {
      EXPECT_EQ(a.component, 7u);
      EXPECT_EQ(a.ok, 1);
      EXPECT_EQ(a.hash, "");
    } else if (a.job == wrong) {
      EXPECT_EQ(a.ok, 0);
    } else {
      EXPECT_EQ(a.job, made);
      EXPECT_EQ(a.component, 9u);
      EXPECT_EQ(a.ok, 1);
      // A new hash of the current rounds, of that password and no other.
      EXPECT_EQ(a.hash.rfind("pbkdf2-sha256$" + std::to_string(passwordhash::kIterations) + "$", 0), 0u) << a.hash;
      EXPECT_TRUE(passwordhash::Check("hunter2", a.hash));
      EXPECT_FALSE(passwordhash::Check("hunter3", a.hash));
    }
  }
}

TEST_F(PasswordWorkerTest, AFloodOfJobsIsRefusedPastTheBound) {
  PasswordWorker worker;
  // Each make takes the worker a good while: the queue fills long before
  // the first is done.
  size_t taken = 0;
  for (size_t i = 0; i < PasswordWorker::kMostWaiting + 8; ++i)
    taken += worker.StartMake("x", 1) != 0 ? 1 : 0;
  EXPECT_EQ(taken, PasswordWorker::kMostWaiting);
  // Leaving with jobs waiting drops them: only the running one is finished.
}

// A dropped job (its connection closed) holds no place in the queue and is
// never answered, whether it waited or ran; the others are answered as ever.
TEST_F(PasswordWorkerTest, ADroppedJobIsNeverAnsweredAndFreesItsPlace) {
  const std::string stored = passwordhash::Make("sesame", 200000);
  ASSERT_FALSE(stored.empty());
  PasswordWorker worker;
  const int32_t running = worker.StartCheck("wrong", stored, 1);
  std::vector<int32_t> waiting;
  for (size_t i = 1; i < PasswordWorker::kMostWaiting; ++i) waiting.push_back(worker.StartCheck("wrong", stored, 1));
  ASSERT_EQ(worker.StartCheck("late", stored, 1), 0) << "the queue is full";
  // The running one and every waiting one are dropped: their places are
  // free at once (but the running one's, until it ends).
  worker.Drop(running);
  for (const int32_t job : waiting) worker.Drop(job);
  worker.Drop(0);
  worker.Drop(123456);
  const int32_t kept = worker.StartCheck("sesame", stored, 2);
  ASSERT_GT(kept, 0);
  DeliverUntil(worker, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].job, kept);
  EXPECT_EQ(answers[0].ok, 1);
  EXPECT_EQ(worker.Pending(), 0u);
}

// The worker serves the players' checks in turn: one player's checks from
// the addresses he got in from (each going ahead of his share's others)
// hold another player's check back by one job, not by all of them; and
// within one player's checks, the addresses take turns, his own known one
// first, and addresses whose checks of his failed of late after those that
// did not, until their failures are forgiven; the networks of the
// addresses take turns before their addresses do.
TEST_F(PasswordWorkerTest, PlayersAndAddressesTakeTurns) {
  const std::string stored = passwordhash::Make("sesame", 1000);
  platform::ManualClock clock(1000);
  clock.Install();
  PasswordWorker worker;
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, bool, std::string>> before;  // share, ahead, address
    std::tuple<std::string, bool, std::string> hers;
    size_t mostAhead;                     // jobs answered before hers at most
    std::vector<std::string> failedFirst = {};  // addresses that guessed her password wrong before
    uint32_t restMs = 0;                   // time that went by since
    size_t leastAhead = 0;                // jobs answered before hers at least
  };
  const std::vector<Case> cases = {
      {"another player's known addresses",
       {{"player 3", true, "10"}, {"player 3", true, "11"}, {"player 3", true, "12"}, {"player 3", true, "13"}},
       {"player 2", false, "new"},
       1},
      {"guessers of her name, she at home",
       {{"player 2", false, "20"}, {"player 2", false, "21"}, {"player 2", false, "22"}, {"player 2", false, "23"}},
       {"player 2", true, "home"},
       0},
      {"one guesser address of her name, she from a new one",
       {{"player 2", false, "30"}, {"player 2", false, "30"}, {"player 2", false, "30"}, {"player 2", false, "31"}},
       {"player 2", false, "new2"},
       2},
      {"guessers of her name who guessed wrong before, she from a new one",
       {{"player 2", false, "40"}, {"player 2", false, "41"}, {"player 2", false, "42"}, {"player 2", false, "43"}},
       {"player 2", false, "new3"},
       0,
       {"40", "41", "42", "43", "43"}},
      {"guessers of her name who guessed wrong a moment short of its forgiveness, she from a new one",
       {{"player 2", false, "50"}, {"player 2", false, "51"}},
       {"player 2", false, "new4"},
       0,
       {"50", "51"},
       PasswordWorker::kForgiveMs - 1},
      {"guessers of her name from the addresses of one network, she from another",
       {{"player 2", false, "10.0.4.1"}, {"player 2", false, "10.0.4.2"}, {"player 2", false, "10.0.4.3"},
        {"player 2", false, "10.0.4.4"}},
       {"player 2", false, "10.0.2.5"},
       1},
      {"guessers whose wrong guesses are forgiven by now, she from a new one",
       {{"player 2", false, "60"}, {"player 2", false, "61"}},
       {"player 2", false, "new5"},
       2,
       {"60", "61"},
       PasswordWorker::kForgiveMs,
       2},
  };
  for (const Case& c : cases) {
    answers.clear();
    for (const std::string& address : c.failedFirst)
      ASSERT_GT(worker.StartCheck("wrong", stored, 1, "player 2", false, address), 0);
    DeliverUntil(worker, c.failedFirst.size());
    ASSERT_EQ(answers.size(), c.failedFirst.size()) << c.name;
    answers.clear();
    clock.Advance(c.restMs);
    // The worker is held while the jobs queue, so that it chooses among all
    // of them however the threads are scheduled.
    worker.Hold(true);
    for (const auto& [share, ahead, address] : c.before)
      ASSERT_GT(worker.StartCheck("wrong", stored, 1, share, ahead, address), 0);
    const auto& [share, ahead, address] = c.hers;
    const int32_t hers = worker.StartCheck("sesame", stored, 2, share, ahead, address);
    ASSERT_GT(hers, 0);
    worker.Hold(false);
    DeliverUntil(worker, c.before.size() + 1);
    ASSERT_EQ(answers.size(), c.before.size() + 1) << c.name;
    size_t before = 0;
    for (const Answer& a : answers) {
      if (a.job == hers) break;
      ++before;
    }
    EXPECT_LE(before, c.mostAhead) << c.name;
    EXPECT_GE(before, c.leastAhead) << c.name;
  }
}

}  // namespace
