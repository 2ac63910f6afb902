#pragma once
// The one conversion of a real to an int, used wherever a float or double
// becomes an int: a script's declarations and its run-time conversions, the
// database's int reads of float cells and the management simulation's money
// and counts.
#include <cmath>
#include <cstdint>

// Truncation toward zero. A value an int cannot hold saturates to the
// nearest end of the int range and NaN gives 0, so the result never depends
// on the processor's conversion of an out-of-range real (undefined in C++).
// A float converts to double exactly, so floats take this same function.
inline int32_t TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
