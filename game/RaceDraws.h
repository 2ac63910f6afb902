#pragma once
// Draws and roundings shared by the race-meeting code (entries, quick results,
// odds, bets and prizes). Every draw comes from the one process-wide C-runtime
// generator, so a seeded game replays the same meetings.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/CrtRandom.h"

class DatabaseObject;
class Table;
class ZDServer;

namespace racing {

// A uniform fraction in [0, 1]: one draw divided by 32767.
inline float Fraction() { return static_cast<float>(platform::CrtRand()) / 32767.0f; }

// Uniform in [a, b]: a + fraction * (b - a).
inline float Uniform(float a, float b) { return a + Fraction() * (b - a); }

// Nearest integer, halves away from zero, clamped to the int range (NaN gives 0).
inline int32_t Nearest(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::lround(x));
}

// Truncation toward zero, clamped to the int range (NaN gives 0).
inline int32_t Truncate(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// a + b for money amounts, held at the int range instead of wrapping.
inline int32_t AddMoney(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// The game database object the server is bound to, and one of its tables by
// name; null when either is missing.
DatabaseObject* GameDatabase(ZDServer& server);
Table* GameTable(ZDServer& server, const char* name);

}  // namespace racing
