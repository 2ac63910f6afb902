/*
 * Converts between linear volume factors and hundredth-decibel levels.
 */
#include "sound/SoundVolume.h"

#include <cmath>

int32_t VolumeFactorToLevel(float factor) {
  // The negated test also sends NaN to silent.
  if (!(factor > 0.0f)) return kSoundLevelSilent;
  double level = std::trunc(2000.0 * std::log10(static_cast<double>(factor)));
  if (level < kSoundLevelSilent) return kSoundLevelSilent;
  if (level > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(level);
}

// No clamp: -2000 gives 0.1, 0 gives 1, -10000 gives 0.00001.
float VolumeLevelToFactor(int32_t level) { return static_cast<float>(std::pow(10.0, level * 0.0005)); }
