// The login tries of an address: a few at once, then one every so often;
// an accepted login gives its try back; other addresses are not touched.
#include <gtest/gtest.h>

#include <string>

#include "app/LoginTries.h"

namespace {

TEST(LoginTriesTest, AnAddressRunsDryAndTriesComeBackWithTime) {
  LoginTries tries;
  uint32_t now = 1000;
  for (int32_t i = 0; i < LoginTries::kTries; ++i) EXPECT_TRUE(tries.Take("10.0.0.1", now)) << i;
  EXPECT_FALSE(tries.Take("10.0.0.1", now));
  EXPECT_FALSE(tries.Take("10.0.0.1", now + LoginTries::kRefillMs - 1));
  // Another address has its own tries.
  EXPECT_TRUE(tries.Take("10.0.0.2", now));
  // One try back after the refill time, not two.
  now += LoginTries::kRefillMs;
  EXPECT_TRUE(tries.Take("10.0.0.1", now));
  EXPECT_FALSE(tries.Take("10.0.0.1", now));
  // A long rest gives them all back, no more.
  now += LoginTries::kRefillMs * 100;
  EXPECT_EQ(tries.Left("10.0.0.1", now), LoginTries::kTries);
  // Guessing goes no faster than one a refill time: 60 tries spread over
  // nearly ten refill times, of which only kTries + 9 pass.
  int32_t passed = 0;
  for (int32_t i = 0; i < 60; ++i) passed += tries.Take("10.0.0.1", now + i * LoginTries::kRefillMs / 6) ? 1 : 0;
  EXPECT_EQ(passed, LoginTries::kTries + 9);
}

TEST(LoginTriesTest, AnAcceptedLoginGivesItsTryBack) {
  LoginTries tries;
  for (int32_t i = 0; i < 50; ++i) {
    ASSERT_TRUE(tries.Take("10.0.0.1", 5)) << i;
    tries.GiveBack("10.0.0.1", 5);
  }
  EXPECT_EQ(tries.Left("10.0.0.1", 5), LoginTries::kTries);
}

TEST(LoginTriesTest, ManyAddressesAreRememberedWithinBounds) {
  LoginTries tries;
  for (int32_t i = 0; i < LoginTries::kTries; ++i) tries.Take("10.0.0.1", 100);
  // More addresses than are remembered, each trying once: each of them has
  // tries left, so the dry address is never the one forgotten.
  for (size_t i = 0; i < LoginTries::kMostAddresses * 2; ++i)
    EXPECT_TRUE(tries.Take("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), 200));
  EXPECT_EQ(tries.Left("10.0.0.1", 200), 0);
}

}  // namespace

// Each login of an address has tries of its own, the login compared as one
// player ("Mallory", "mallory " are one): wrong passwords for one login from
// an address spend none of another login's there, nor the address's tries of
// the game's password.
TEST(LoginTriesTest, EachLoginOfAnAddressHasTriesOfItsOwn) {
  LoginTries tries;
  for (int32_t i = 0; i < LoginTries::kTries; ++i) EXPECT_TRUE(tries.Take("10.0.0.1", "Mallory", 5)) << i;
  EXPECT_FALSE(tries.Take("10.0.0.1", " mallory", 5));
  EXPECT_TRUE(tries.Take("10.0.0.1", "Alice", 5));
  EXPECT_EQ(tries.Left("10.0.0.1", "ALICE", 5), LoginTries::kTries - 1);
  EXPECT_EQ(tries.Left("10.0.0.1", 5), LoginTries::kTries);
  EXPECT_EQ(tries.Left("10.0.0.2", "Mallory", 5), LoginTries::kTries);
}

namespace {

// What an address's wrong passwords hold spent, all its logins together:
// the host lets a newcomer take the slot of a login from an address that
// guessed before one from an address that never did.
TEST(LoginTriesTest, AnAddressCountsWhatItsWrongPasswordsSpent) {
  LoginTries tries;
  const uint32_t now = 1000;
  EXPECT_EQ(tries.Spent("10.0.0.1", now), 0);
  tries.Take("10.0.0.1", "Alice", now);
  tries.Take("10.0.0.1", "Alice", now);
  tries.Take("10.0.0.1", "Bob", now);
  tries.Take("10.0.0.1", now);
  tries.Take("10.0.0.2", "Alice", now);
  // A right login gives its try back.
  tries.Take("10.0.0.3", "Alice", now);
  tries.GiveBack("10.0.0.3", "Alice", now);
  EXPECT_EQ(tries.Spent("10.0.0.1", now), 4);
  EXPECT_EQ(tries.Spent("10.0.0.2", now), 1);
  EXPECT_EQ(tries.Spent("10.0.0.3", now), 0);
  // A stall spends a try of its own kind: no login's tries.
  EXPECT_TRUE(tries.Stall("10.0.0.3", now));
  EXPECT_EQ(tries.Spent("10.0.0.3", now), 1);
  EXPECT_EQ(tries.Left("10.0.0.3", "", now), LoginTries::kTries);
  // Forgiven with time.
  EXPECT_EQ(tries.Spent("10.0.0.1", now + LoginTries::kRefillMs * 10), 0);
}

}  // namespace
