// The table of live script arrays: what it remembers of the arrays met
// lately must never make a freed array look live, whatever place it took,
// and arrays that share a place stay live.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "script/ScriptArray.h"
#include "script/ScriptValue.h"

namespace {

// More arrays than the table remembers (two in each of 256 places), so
// that places are shared and arrays are pushed out and met again.
constexpr int kArrays = 1500;

std::vector<ScriptValue*> MakeArrays(ScriptArrayTable& table, int count, int elements) {
  std::vector<ScriptValue*> arrays;
  for (int i = 0; i < count; ++i) {
    ScriptValue* first = table.New(elements);
    EXPECT_NE(first, nullptr);
    arrays.push_back(first);
  }
  return arrays;
}

TEST(ScriptArrayTableTest, LiveArraysAreFoundInAnyOrderOfLookUps) {
  ScriptArrayTable table(nullptr);
  const std::vector<ScriptValue*> arrays = MakeArrays(table, kArrays, 3);
  // Forward, backward, in pairs met in turn and strided: every order in
  // which a loop may meet them.
  for (int round = 0; round < 2; ++round) {
    for (ScriptValue* a : arrays) EXPECT_TRUE(table.IsLive(a));
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) EXPECT_TRUE(table.IsLive(*it));
    for (size_t i = 0; i + 1 < arrays.size(); ++i)
      for (int turn = 0; turn < 3; ++turn) {
        EXPECT_TRUE(table.IsLive(arrays[i]));
        EXPECT_TRUE(table.IsLive(arrays[i + 1]));
      }
    for (size_t i = 0; i < arrays.size(); i += 7) EXPECT_TRUE(table.IsLive(arrays[(i * 13) % arrays.size()]));
  }
  EXPECT_FALSE(table.IsLive(nullptr));
  // An element other than the first is no array's start.
  EXPECT_FALSE(table.IsLive(arrays[0] + 1));
}

TEST(ScriptArrayTableTest, FreedArraysAreRefusedThoughMetJustBefore) {
  ScriptArrayTable table(nullptr);
  std::vector<ScriptValue*> arrays = MakeArrays(table, kArrays, 2);
  // Each array met several times (so it is remembered, in its first place
  // or pushed to the second) right before every other one is freed.
  std::vector<ScriptValue*> freed, kept;
  for (size_t i = 0; i < arrays.size(); ++i) {
    EXPECT_TRUE(table.IsLive(arrays[i]));
    if (i > 0) {
      EXPECT_TRUE(table.IsLive(arrays[i - 1]));
    }
    EXPECT_TRUE(table.IsLive(arrays[i]));
    (i % 2 == 0 ? freed : kept).push_back(arrays[i]);
  }
  for (ScriptValue* a : freed) {
    EXPECT_TRUE(table.IsLive(a));
    ASSERT_TRUE(table.Free(a));
  }
  for (ScriptValue* a : freed) {
    EXPECT_FALSE(table.IsLive(a));
    EXPECT_EQ(table.ArrayHolding(a, 0), nullptr);
    // A second delete is refused, changing nothing.
    EXPECT_FALSE(table.Free(a));
  }
  for (ScriptValue* a : kept) EXPECT_TRUE(table.IsLive(a));
  EXPECT_EQ(table.LiveCount(), kept.size());
  // New arrays (which may take the freed ones' memory) are live; what is
  // left of the freed addresses is live only where a new array starts.
  std::vector<ScriptValue*> fresh = MakeArrays(table, static_cast<int>(freed.size()), 2);
  for (ScriptValue* a : fresh) EXPECT_TRUE(table.IsLive(a));
  for (ScriptValue* a : freed)
    EXPECT_EQ(table.IsLive(a), std::find(fresh.begin(), fresh.end(), a) != fresh.end());
  table.FreeAll();
  for (ScriptValue* a : kept) EXPECT_FALSE(table.IsLive(a));
  for (ScriptValue* a : fresh) EXPECT_FALSE(table.IsLive(a));
}

TEST(ScriptArrayTableTest, TablesRememberTheirOwnArraysOnly) {
  ScriptArrayTable one(nullptr), other(nullptr);
  ScriptValue* a = one.New(1);
  ScriptValue* b = other.New(1);
  EXPECT_TRUE(one.IsLive(a));
  EXPECT_TRUE(other.IsLive(b));
  EXPECT_FALSE(one.IsLive(b));
  EXPECT_FALSE(other.IsLive(a));
  EXPECT_TRUE(ScriptArrayIsStart(a));
  EXPECT_TRUE(ScriptArrayFree(nullptr, a));
  EXPECT_FALSE(one.IsLive(a));
  EXPECT_FALSE(ScriptArrayIsStart(a));
}

}  // namespace

namespace {

TEST(ScriptArrayTableTest, ArraysSharingAPlaceStayLiveAndAreForgottenWhenFreed) {
  ScriptArrayTable table(nullptr);
  std::vector<ScriptValue*> arrays = MakeArrays(table, kArrays, 1);
  // Three arrays of one place: two fit there, the third pushes one out.
  std::vector<std::vector<ScriptValue*>> byPlace(size_t{1} << ScriptArrayTable::kSeenBits);
  for (ScriptValue* a : arrays) byPlace[ScriptArrayTable::SeenIndex(a)].push_back(a);
  int groups = 0;
  for (const std::vector<ScriptValue*>& group : byPlace) {
    if (group.size() < 3) continue;
    ++groups;
    ScriptValue* a = group[0];
    ScriptValue* b = group[1];
    ScriptValue* c = group[2];
    // Met in turn, as a loop over two arrays meets them.
    for (int turn = 0; turn < 4; ++turn) {
      EXPECT_TRUE(table.IsLive(a));
      EXPECT_TRUE(table.IsLive(b));
      EXPECT_TRUE(table.IsLive(c));
    }
    // a met before b: a is remembered second when it is freed; then b,
    // remembered first.
    EXPECT_TRUE(table.IsLive(a));
    EXPECT_TRUE(table.IsLive(b));
    ASSERT_TRUE(table.Free(a));
    EXPECT_FALSE(table.IsLive(a));
    EXPECT_TRUE(table.IsLive(c));
    EXPECT_TRUE(table.IsLive(b));
    ASSERT_TRUE(table.Free(b));
    EXPECT_FALSE(table.IsLive(b));
    EXPECT_FALSE(table.IsLive(a));
    EXPECT_TRUE(table.IsLive(c));
  }
  EXPECT_GT(groups, 0);
}

}  // namespace

namespace {

// An element address kept with index 0xFFFF (that element or any later one)
// is found in its array among thousands of small ones, and refused wherever
// no live array holds it: past an array's end, between two elements, in a
// freed array, or kept so from a small array.
TEST(ScriptArrayTableTest, ElementsPastTheKeptIndexAreFoundOnlyInLiveLargeArrays) {
  ScriptArrayTable table(nullptr);
  const std::vector<ScriptValue*> small = MakeArrays(table, 3000, 2);
  std::vector<ScriptValue*> large;
  const int32_t sizes[] = {0x10000, 0x12345, 0x20000, 0xFFFF};
  for (int32_t n : sizes) {
    large.push_back(table.New(n));
    ASSERT_NE(large.back(), nullptr);
  }
  EXPECT_EQ(table.LargeCount(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    ScriptValue* first = large[k];
    const int32_t n = sizes[k];
    for (int32_t i : {0xFFFF, (0xFFFF + n - 1) / 2, n - 1}) EXPECT_EQ(table.ArrayHolding(first + i, 0xFFFF), first) << n << " " << i;
    EXPECT_EQ(table.ArrayHolding(first + n, 0xFFFF), nullptr);
    const auto* between = reinterpret_cast<const ScriptValue*>(reinterpret_cast<const char*>(first + 0xFFFF) + 8);
    EXPECT_EQ(table.ArrayHolding(between, 0xFFFF), nullptr);
  }
  // An array of 0xFFFF elements has no element the kept index names, and a
  // small array's element kept with it is nobody's.
  EXPECT_EQ(table.ArrayHolding(large[3] + 0xFFFE, 0xFFFF), nullptr);
  EXPECT_EQ(table.ArrayHolding(small[5] + 1, 0xFFFF), nullptr);
  EXPECT_EQ(table.ArrayHolding(small[5] + 1, 1), small[5]);

  ScriptValue* freed = large[1];
  ASSERT_TRUE(table.Free(freed));
  EXPECT_EQ(table.LargeCount(), 2u);
  EXPECT_EQ(table.ArrayHolding(freed + 0x10000, 0xFFFF), nullptr);
  EXPECT_EQ(table.ArrayHolding(large[0] + 0xFFFF, 0xFFFF), large[0]);
  EXPECT_EQ(table.ArrayHolding(large[2] + 0x1FFFF, 0xFFFF), large[2]);
  table.FreeAll();
  EXPECT_EQ(table.LargeCount(), 0u);
  EXPECT_EQ(table.ArrayHolding(large[0] + 0xFFFF, 0xFFFF), nullptr);
}

// The live elements' limit leaves room for as many large arrays as their
// list holds, and the list keeps them in order whatever order they came in.
TEST(ScriptArrayTableTest, AsManyLargeArraysAsTheElementLimitAllowsAreFound) {
  ScriptArrayTable table(nullptr);
  std::vector<ScriptValue*> large;
  for (;;) {
    ScriptValue* first = table.New(0x10000);
    if (first == nullptr) break;
    large.push_back(first);
  }
  EXPECT_EQ(large.size(), kScriptArrayMaxLiveElements / 0x10000);
  for (size_t k = 0; k < large.size(); k += 2) ASSERT_TRUE(table.Free(large[k]));
  for (size_t k = 0; k < large.size(); k += 2) {
    large[k] = table.New(0x10000);
    ASSERT_NE(large[k], nullptr);
  }
  for (ScriptValue* first : large) EXPECT_EQ(table.ArrayHolding(first + 0xFFFF, 0xFFFF), first);
}

}  // namespace
