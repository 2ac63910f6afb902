#pragma once
// Random draws and number conversions of the management simulation. Every
// draw comes from the one process-wide C-runtime generator (0 to 32767), so a
// seeded game replays the same weeks; the conversions keep money and counts in
// int range whatever a formula gives.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/TruncateToInt.h"
#include "platform/CrtRandom.h"

namespace sim {

// One draw of the generator, 0 to 32767.
inline int32_t Draw() { return platform::CrtRand(); }

// A uniform real from 0.0 to 1.0: a draw divided by 32767.
inline float Fraction() { return static_cast<float>(platform::CrtRand()) / 32767.0f; }

// A uniform real from a to b: a + fraction x (b - a).
inline float Uniform(float a, float b) { return a + Fraction() * (b - a); }

// A random integer from a to b: a + draw modulo (|b - a| + 1). When a is above
// b the result runs from a upwards, as the formula says.
inline int32_t RandomInt(int32_t a, int32_t b) {
  const int64_t span = std::llabs(static_cast<int64_t>(b) - a) + 1;
  const int64_t value = a + platform::CrtRand() % span;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Truncation toward zero into int range, the project's one rule for a real
// becoming an int (core/TruncateToInt.h).
using ::TruncateToInt;

// The nearest integer, halves away from zero, into int range.
inline int32_t RoundToInt(double v) { return TruncateToInt(std::round(v)); }

}  // namespace sim
