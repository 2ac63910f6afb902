// The new players of one address: a few at a time, a few in all; other
// addresses are not touched.
#include "app/NewPlayerLimit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NewPlayerLimitTest, AnAddressMakesFewPlayersAtATimeAndFewInAll) {
  NewPlayerLimit limit;
  uint32_t now = 1000;
  EXPECT_EQ(limit.Left("10.0.0.1", now), static_cast<int32_t>(NewPlayerLimit::kAtOnce));
  for (uint32_t i = 0; i < NewPlayerLimit::kAtOnce; ++i) limit.Made("10.0.0.1", now);
  EXPECT_EQ(limit.Left("10.0.0.1", now), 0);
  EXPECT_EQ(limit.Left("10.0.0.1", now + NewPlayerLimit::kRefillMs - 1), 0);
  // Another address has its own.
  EXPECT_EQ(limit.Left("10.0.0.2", now), static_cast<int32_t>(NewPlayerLimit::kAtOnce));
  // One more after the refill time.
  now += NewPlayerLimit::kRefillMs;
  EXPECT_EQ(limit.Left("10.0.0.1", now), 1);
  for (uint32_t made = NewPlayerLimit::kAtOnce; made < NewPlayerLimit::kMostPerAddress; ++made) {
    ASSERT_GT(limit.Left("10.0.0.1", now), 0) << made;
    limit.Made("10.0.0.1", now);
    now += NewPlayerLimit::kRefillMs;
  }
  // Then none, however long it waits.
  EXPECT_EQ(limit.Left("10.0.0.1", now + NewPlayerLimit::kRefillMs * 100), 0);
}

TEST(NewPlayerLimitTest, ManyAddressesAreRememberedWithinBounds) {
  NewPlayerLimit limit;
  for (size_t i = 0; i < NewPlayerLimit::kMostAddresses * 3; ++i) {
    const std::string address = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    ASSERT_GT(limit.Left(address, 100 + i), 0) << address;
    limit.Made(address, 100 + i);
  }
  // The latest addresses are remembered.
  EXPECT_EQ(limit.Left("10.1.0.191", 1000), static_cast<int32_t>(NewPlayerLimit::kAtOnce) - 1);
}

}  // namespace
