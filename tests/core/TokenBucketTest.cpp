// The token bucket that the login tries and a connection's refused
// messages both count with: a long rest gives back exactly the capacity, the
// refill clock starts at the first token a full bucket gives, and the part
// of an interval that has passed survives a refill.
#include "core/TokenBucket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One action, taken at the clock reading at.
struct Step {
  uint32_t at;
  enum { kTake, kGiveBack, kLeft } what;
  // GiveBack steps do not read expect; their effect shows in later Take and Left steps.
  uint32_t expect;  // Take: 1 when a token was given; Left: the tokens
};

// made is passed to the bucket as its third constructor argument; only the wrap case sets it
// nonzero.
struct Case {
  const char* name;
  uint32_t capacity;
  uint32_t refillMs;
  uint32_t made;
  std::vector<Step> steps;
};

// These aliases let the case table write kTake rather than Step::kTake.
constexpr auto kTake = Step::kTake;
constexpr auto kGiveBack = Step::kGiveBack;
constexpr auto kLeft = Step::kLeft;

TEST(TokenBucketTest, CountsTokensAsItsCasesSay) {
  // Worked example: in "a partial interval survives a refill", both tokens go at 0. At 1500 one
  // interval has passed, so one token returns. 1999 is refused. At 2000 the next token returns
  // because the 500 ms past 1000 were kept.
  const Case cases[] = {
      {"a long rest then a burst gives exactly the capacity",
       3,
       1000,
       0,
       {{100000, kLeft, 3}, {100000, kTake, 1}, {100000, kTake, 1}, {100000, kTake, 1}, {100000, kTake, 0},
        {100999, kTake, 0}, {101000, kTake, 1}, {101000, kTake, 0}}},
      {"a long rest after a token spent gives back the capacity, no more",
       3,
       1000,
       0,
       {{0, kTake, 1}, {100000, kLeft, 3}, {100000, kTake, 1}, {100000, kTake, 1}, {100000, kTake, 1},
        {100000, kTake, 0}}},
      {"a partial interval survives a refill",
       2,
       1000,
       0,
       {{0, kTake, 1}, {0, kTake, 1}, {1500, kTake, 1}, {1999, kTake, 0}, {2000, kTake, 1}, {2999, kLeft, 0},
        {3000, kLeft, 1}}},
      {"the refill clock starts at the first token of a full bucket",
       2,
       1000,
       0,
       {{5000, kTake, 1}, {5000, kTake, 1}, {5999, kLeft, 0}, {6000, kLeft, 1}, {7000, kLeft, 2}}},
      {"time spent full earns nothing",
       2,
       1000,
       0,
       {{0, kTake, 1}, {500, kGiveBack, 0}, {10000, kTake, 1}, {10000, kTake, 1}, {10999, kTake, 0},
        {11000, kTake, 1}}},
      {"a steady user gets one token an interval",
       1,
       1000,
       0,
       {{0, kTake, 1}, {400, kTake, 0}, {800, kTake, 0}, {1200, kTake, 1}, {1600, kTake, 0}, {2000, kTake, 0},
        {2200, kTake, 1}}},
      {"a token given back comes at once, never past the capacity",
       2,
       60000,
       0,
       {{0, kTake, 1}, {0, kTake, 1}, {0, kTake, 0}, {1, kGiveBack, 0}, {1, kTake, 1}, {2, kGiveBack, 0},
        {2, kGiveBack, 0}, {2, kGiveBack, 0}, {2, kLeft, 2}}},
      {"no refill interval: spent tokens stay spent",
       1,
       0,
       0,
       {{0, kTake, 1}, {4000000000u, kTake, 0}, {4000000000u, kLeft, 0}}},
      {"the clock wraps",
       2,
       1000,
       0xFFFFFF00u,
       {{0xFFFFFF00u, kTake, 1}, {0xFFFFFF00u, kTake, 1}, {0xFFFFFF00u + 999u, kLeft, 0}, {0xFFFFFF00u + 1000u, kLeft, 1},
        {0xFFFFFF00u + 2000u, kLeft, 2}}},
      {"an empty bucket gives nothing", 0, 1000, 0, {{0, kTake, 0}, {100000, kTake, 0}, {100000, kLeft, 0}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh bucket, so no tokens or refill time carry over.
    TokenBucket bucket(c.capacity, c.refillMs, c.made);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // Names the case, the step index and its time, so a failure points to one step.
      const std::string where = std::string(c.name) + ", step " + std::to_string(i) + " at " + std::to_string(s.at);
      switch (s.what) {
        case kTake:
          // Take returns a bool; mapping it to 1 or 0 lets it compare with expect.
          EXPECT_EQ(bucket.Take(s.at) ? 1u : 0u, s.expect) << where;
          break;
        case kGiveBack:
          bucket.GiveBack(s.at);
          break;
        case kLeft:
          EXPECT_EQ(bucket.Left(s.at), s.expect) << where;
          break;
      }
    }
  }
}

}  // namespace
