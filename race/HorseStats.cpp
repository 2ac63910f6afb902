/*
 * Effort setters that restart the effort time, a reset, and the mapping from a mean to a level.
 */
#include "race/HorseStats.h"

#include <algorithm>
#include <cmath>

void HorseStats::Reset() { *this = HorseStats(); }

void HorseStats::AddEffort(float x) {
  effort = std::clamp(effort + x, 0.0f, 1.0f);
  effortTime = 0.0f;
}

void HorseStats::SetEffort(float x) {
  effort = x;
  effortTime = 0.0f;
}

int32_t LevelFromMean(float m) {
  const float x = m - 30.0f;
  if (!(x > 0.0f)) return 1;  // also for NaN
  const float steps = std::floor(x / 12.0f);
  // For m = 50: x = 20, one whole step of 12, so level 2.
  return steps >= 4.0f ? 5 : 1 + static_cast<int32_t>(steps);
}
