/*
 * Checks KeyAllocator against a std::set model under 20000 random uses and releases of keys, then
 * at edge values. SmallestFree(limit) must give the smallest unused key from 1 to limit, or 0 when
 * there is none. HighestUsedBelow(limit) must give the largest used key under limit, or 0 when
 * there is none.
 */
#include <gtest/gtest.h>

#include <set>

#include "database/KeyAllocator.h"
#include "platform/CrtRandom.h"

namespace {

// Random use and release of keys against a plain set.
TEST(KeyAllocator, MatchesAReferenceSet) {
  KeyAllocator keys;
  std::set<int32_t> used;
  platform::CrtRandom random(7);
  for (int step = 0; step < 20000; ++step) {
    int32_t key = 1 + random.Next() % 3000;
    if (random.Next() % 3 == 0) {
      keys.MarkFree(key);
      used.erase(key);
    } else {
      ASSERT_TRUE(keys.MarkUsed(key));
      used.insert(key);
    }
    int32_t limit = 1 + random.Next() % 3200;
    int32_t smallest = 0;
    for (int32_t k = 1; k <= limit; ++k)
      if (!used.count(k)) {
        smallest = k;
        break;
      }
    ASSERT_EQ(keys.SmallestFree(limit), smallest) << "step " << step;
    // lower_bound finds the first used key of at least limit, so the key before it is the largest
    // key below limit.
    auto it = used.lower_bound(limit);
    int32_t below = it == used.begin() ? 0 : *std::prev(it);
    ASSERT_EQ(keys.HighestUsedBelow(limit), below) << "step " << step;
  }
}

TEST(KeyAllocator, Edges) {
  KeyAllocator keys;
  EXPECT_EQ(keys.SmallestFree(0), 0);
  EXPECT_EQ(keys.SmallestFree(1), 1);
  EXPECT_EQ(keys.HighestUsedBelow(100), 0);
  // Keys 1 to 4480 are used; freeing 4101 must make it the smallest free key. Keys below 1 cannot
  // be marked, and key 0 reports as used.
  for (int32_t k = 1; k <= 64 * 70; ++k) keys.MarkUsed(k);
  EXPECT_EQ(keys.SmallestFree(64 * 70), 0);
  EXPECT_EQ(keys.SmallestFree(64 * 70 + 1), 64 * 70 + 1);
  keys.MarkFree(64 * 64 + 5);
  EXPECT_EQ(keys.SmallestFree(64 * 70), 64 * 64 + 5);
  EXPECT_EQ(keys.HighestUsedBelow(1000000), 64 * 70);
  EXPECT_FALSE(keys.MarkUsed(-3));
  EXPECT_FALSE(keys.IsUsed(-3));
  EXPECT_TRUE(keys.IsUsed(0));
}

}  // namespace
