#pragma once
// The volume scale: factors in [0, 1] as callers give them, levels in
// hundredths of a decibel as the output takes them (0 full, -10000 silent).
#include <cstdint>

constexpr int32_t kSoundLevelSilent = -10000;

// v <= 0 gives -10000; otherwise 2000 x log10(v) truncated toward zero and
// raised to -10000 when lower. The logarithm is of the float as stored, so
// 0.1 gives -1999.
int32_t VolumeFactorToLevel(float factor);
// 10 to the power (level x 0.0005).
float VolumeLevelToFactor(int32_t level);
