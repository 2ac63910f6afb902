#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/SoundInstance.h"
#include "sound/SoundVolume.h"

TEST(SoundVolume, FactorToLevel) {
  struct Case {
    float factor;
    int32_t level;
  };
  const Case cases[] = {
      {1.0f, 0},          {0.5f, -602},        {0.25f, -1204},      {0.1f, -1999},
      {0.0f, -10000},     {-3.0f, -10000},     {0.000001f, -10000}, {4.0f, 1204},
      {1e-5f, -10000},    {std::numeric_limits<float>::quiet_NaN(), -10000},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeFactorToLevel(c.factor), c.level) << c.factor;
}

TEST(SoundVolume, LevelToFactor) {
  EXPECT_FLOAT_EQ(VolumeLevelToFactor(0), 1.0f);
  EXPECT_NEAR(VolumeLevelToFactor(-602), 0.5f, 0.001f);
  EXPECT_NEAR(VolumeLevelToFactor(-10000), 1e-5f, 1e-7f);
  // A round trip through the level loses less than a hundredth of a decibel.
  for (float f : {0.9f, 0.5f, 0.3f, 0.01f})
    EXPECT_NEAR(VolumeLevelToFactor(VolumeFactorToLevel(f)), f, f * 0.0012f) << f;
}

TEST(SoundVolume, AttenuationRunsFromMinimumToMaximum) {
  struct Case {
    float distance, minDistance, maxDistance;
    int32_t level;
  };
  const Case cases[] = {
      {0.5f, 1, 5, 0},       {1.0f, 1, 5, 0},       {3.0f, 1, 5, -5000},  {5.0f, 1, 5, -10000},
      {6.0f, 1, 5, -10000},  {2.0f, 1, 5, -2500},   {15.0f, 10, 20, -5000},
      // No ramp when the distances are equal, and no level from a distance
      // that is not a number.
      {2.0f, 2, 2, 0},       {2.5f, 2, 2, -10000},
      {std::numeric_limits<float>::quiet_NaN(), 1, 5, -10000},
      {std::numeric_limits<float>::infinity(), 1, 5, -10000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AttenuationLevel(c.distance, c.minDistance, c.maxDistance), c.level)
        << c.distance << " in " << c.minDistance << ".." << c.maxDistance;
}
