/*
 * Checks small core helpers, each on its own objects: vector arithmetic, per-channel ARGB
 * modulation, a BitSet drawn from a MemoryBlock, the starting contents of a MatrixStack, and when
 * a ProgressBar calls its hook.
 */
#include <gtest/gtest.h>

#include "core/BitSet.h"
#include "core/MatrixStack.h"
#include "core/MemoryBlock.h"
#include "core/ModulateARGB.h"
#include "core/ProgressBar.h"
#include "core/Vector3.h"

TEST(Helpers, Vector3Arithmetic) {
  Vector3 n(9, 9, 9);
  n.Normalize(Vector3(0, 0, 0.00001f));
  EXPECT_EQ(n, Vector3(9, 9, 9));  // too short: unchanged
  // Normalize writes the unit form of its argument into n: (3,0,4) has length 5, so the result is
  // (0.6, 0, 0.8).
  n.Normalize(Vector3(3, 0, 4));
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_FLOAT_EQ(n.z, 0.8f);
  EXPECT_EQ(Vector3(1, 0, 0).Cross(Vector3(0, 1, 0)), Vector3(0, 0, 1));
  EXPECT_EQ(Vector3(0, 1, 0).Cross(Vector3(1, 0, 0)), Vector3(0, 0, -1));
  EXPECT_EQ(Vector3(1, 2, 3).Dot(Vector3(4, -5, 6)), 12.0f);
  EXPECT_EQ(Vector3(3, 4, 12).Length(), 13.0f);
  EXPECT_EQ(Vector3(5, 5, 5) - Vector3(1, 2, 3), Vector3(4, 3, 2));
}

TEST(Helpers, ModulateARGBMultipliesChannels) {
  for (uint32_t c : {0u, 0x12345678u, 0xFFFFFFFFu, 0x80FF0001u})
    EXPECT_EQ(ModulateARGB(c, 0xFFFFFFFFu), c) << std::hex << c;
  // Each channel of 0x80 times 0x80 comes out as 0x40, a quarter of full scale.
  EXPECT_EQ(ModulateARGB(0x80808080u, 0x80808080u), 0x40404040u);
  EXPECT_EQ(ModulateARGB(0x12345678u, 0), 0u);
  EXPECT_EQ(ModulateARGB(0xFF000000u, 0x00FFFFFFu), 0u);  // channels stay apart
}

TEST(Helpers, BitSetWordsAndBits) {
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "bits");
  BitSet b64(&block, 64), b65(&block, 65);
  // Both 64 and 65 bits take three 32-bit words, so the count is not bits rounded up to whole
  // words.
  EXPECT_EQ(b64.WordCount(), 3);
  EXPECT_EQ(b65.WordCount(), 3);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(b65.Words()[w], 0u);
  b65.Set(33);
  // Bit 33 is bit 1 of word 1, so that word reads 2.
  EXPECT_EQ(b65.Words()[1], 2u);
  EXPECT_TRUE(b65.Test(33));
  EXPECT_FALSE(b65.Test(-1));
  EXPECT_FALSE(b65.Test(96));
  b65.Set(1000);  // outside: ignored
  b65.Words()[0] = 0xFFFFFFFFu;
  // Word 0 is all ones, so the first clear bit is 32, just below the still-set bit 33.
  EXPECT_EQ(b65.FindClear(), 32);
  b65.Clear(33);
  EXPECT_FALSE(b65.Test(33));
  BitSet full(nullptr, 2);
  full.Set(0);
  full.Set(1);
  EXPECT_EQ(full.FindClear(), -1);  // the spare bits of the last word do not count
}

TEST(Helpers, MatrixStackStartsWithIdentity) {
  MatrixStack stack(nullptr, 16);
  ASSERT_EQ(stack.Depth(), 16);
  const float* m = stack.At(0);
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so entry 0 is identity. Entry 1
  // starts zeroed, and an index at the depth gives nullptr.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(stack.At(1)[0], 0.0f);
  EXPECT_EQ(stack.At(16), nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(stack.Pointers()[i], nullptr);
  EXPECT_EQ(stack.counters[0] + stack.counters[1], 0);
}

TEST(Helpers, ProgressBarStepsTheTotal) {
  ProgressBar bar(7);
  bar.Step(5);
  EXPECT_EQ(bar.Total(), 5);  // no hook: only the total
  int seen[2] = {0, 0};
  bar.SetHook(
      [](void* c, int32_t control, int32_t total) {
        static_cast<int*>(c)[0] = control;
        static_cast<int*>(c)[1] = total;
      },
      seen);
  bar.Step(3);
  // The hook gets the constructor's control value 7 and the running total 5 + 3 = 8.
  EXPECT_EQ(seen[0], 7);
  EXPECT_EQ(seen[1], 8);
}
