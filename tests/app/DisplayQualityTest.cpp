// The automatic display quality chosen from the machine evaluation and the
// renderer's capabilities.
#include <gtest/gtest.h>

#include "app/DisplayQuality.h"

namespace {

// Only the three fields the choice is tested on are set; the rest keep PcEvaluation's defaults.
PcEvaluation Evaluation(int32_t hardwareTnL, int32_t vertexRate, float textureMemory) {
  PcEvaluation e;
  e.hardwareTnL = hardwareTnL;
  e.vertexRate = vertexRate;
  e.textureMemory = textureMemory;
  return e;
}

DeviceCaps Caps(int32_t textureFeatures, int32_t renderTarget16) {
  DeviceCaps c;
  c.textureFeatures = textureFeatures;
  c.renderTarget16 = renderTarget16;
  return c;
}

// Expected thresholds: with hardware transform, 3/3 and 3000 at any rate; without it, above 10000
// gives 3/3, above 7000 gives world 3 and horse 2, above 1500 gives world 1 and horse 2, and 1500
// or less gives 1/1 with a far clip of 1000.
TEST(DisplayQualityTest, DetailFollowsTheTransformAndTheVertexRate) {
  struct Case {
    int32_t tnl, rate, world, horse, farClip;
  };
  const Case cases[] = {
      {1, 0, 3, 3, 3000},      {0, 10001, 3, 3, 3000}, {0, 10000, 3, 2, 3000}, {0, 7001, 3, 2, 3000},
      {0, 7000, 1, 2, 3000},   {0, 1501, 1, 2, 3000},  {0, 1500, 1, 1, 1000},  {0, 0, 1, 1, 1000},
      // The rate is unsigned: a negative word is a huge rate.
      {0, -1, 3, 3, 3000},
  };
  for (const Case& c : cases) {
    // Caps(0, 0) and 4 MB keep the features and texture memory constant, so only the transform
    // flag and the rate vary.
    const DisplayQuality q = ChooseDisplayQuality(Evaluation(c.tnl, c.rate, 4.0f), Caps(0, 0));
    EXPECT_EQ(q.lodWorld, c.world) << c.tnl << " " << c.rate;
    EXPECT_EQ(q.lodHorse, c.horse) << c.tnl << " " << c.rate;
    EXPECT_EQ(q.farClip, c.farClip) << c.tnl << " " << c.rate;
    EXPECT_EQ(q.texDepth, 16);
  }
}

// Tested with hardware transform and a rate of 0. Above 16 MB gives 3/3, above 12 gives 3/2, above
// 8 gives 2/2, and anything less gives 2/1. Each bound itself falls in the lower band.
TEST(DisplayQualityTest, TextureDetailFollowsTheTextureMemory) {
  struct Case {
    float memory;
    int32_t world, horse;
  };
  const Case cases[] = {{64.0f, 3, 3}, {16.5f, 3, 3}, {16.0f, 3, 2}, {12.1f, 3, 2}, {12.0f, 2, 2},
                        {8.5f, 2, 2},  {8.0f, 2, 1},  {0.0f, 2, 1}};
  for (const Case& c : cases) {
    const DisplayQuality q = ChooseDisplayQuality(Evaluation(1, 0, c.memory), Caps(0, 0));
    EXPECT_EQ(q.lodTextureWorld, c.world) << c.memory;
    EXPECT_EQ(q.lodTextureHorse, c.horse) << c.memory;
  }
}

// As the cases stand, shadow detail 2 needs hardware transform, a 16-bit render target and more
// than 22 MB. The filter is 3 only with hardware transform and bit 0x400000.
TEST(DisplayQualityTest, FilterAndShadowsFollowTheCapabilities) {
  struct Case {
    int32_t tnl, features, target16;
    float memory;
    int32_t filter, shadow;
  };
  const Case cases[] = {
      {1, 0x400000 | 0x8, 1, 23.0f, 3, 2},
      {1, 0x400000, 1, 22.0f, 3, 1},  // 22 MB is not more than 22
      {0, 0x400000 | 0x8, 1, 64.0f, 2, 1},  // anisotropy counts only with hardware transform
      {0, 0x400000, 1, 64.0f, 1, 1},
      {1, 0x8, 0, 64.0f, 2, 1},  // no 16-bit render target: no shadow detail
      {1, 0, 1, 64.0f, 1, 2},
  };
  for (const Case& c : cases) {
    // The rate is 0 throughout, so the detail levels stay out of these checks.
    const DisplayQuality q = ChooseDisplayQuality(Evaluation(c.tnl, 0, c.memory), Caps(c.features, c.target16));
    EXPECT_EQ(q.texFilter, c.filter) << c.tnl << " " << c.features;
    EXPECT_EQ(q.lodShadow, c.shadow) << c.tnl << " " << c.target16 << " " << c.memory;
  }
}

}  // namespace
