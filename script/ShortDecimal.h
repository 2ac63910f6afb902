#pragma once
// The quick reading of the reals scripts write most: a few digits with a
// point ("3.75", "0.5", "12."). When every digit together makes a whole
// number m of at most 2^24 and there are k <= 10 of them behind the point,
// m and 10^k are both exact floats, and one float division gives the
// nearest float to m / 10^k: the correctly rounded value, bit for bit what
// std::from_chars gives. Any other text (an exponent, more digits, no digit)
// is left to the full reading.
#include <cstddef>
#include <cstdint>

// The value of text[0, n) in *out when it is such a short decimal; false
// (out untouched) for any other text.
inline bool ReadShortDecimal(const char* text, size_t n, float* out) {
  static constexpr float kPowersOfTen[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (n == 0 || n > 12) return false;
  uint32_t m = 0;
  size_t digits = 0;
  size_t fraction = 0;
  bool point = false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned d = static_cast<unsigned char>(text[i]) - '0';
    if (d < 10) {
      m = m * 10 + d;  // m stays at most 2^24 before this step: no overflow
      ++digits;
      fraction += point;
      if (m > (uint32_t{1} << 24)) return false;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || fraction > 10) return false;
  *out = static_cast<float>(m) / kPowersOfTen[fraction];
  return true;
}
