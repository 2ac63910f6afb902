#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/PageAdvice.h"

namespace {

uint8_t PatternAt(size_t i) { return static_cast<uint8_t>(i * 131 + 7) | 1; }

}  // namespace

// Bringing pages in changes what an array holds nowhere: only
// GiveBackPages clears, and only the whole pages inside the range it is
// given.
TEST(PageAdvice, AdviceKeepsWhatAnArrayHoldsAndGivingBackClearsOnlyWholePagesInside) {
  const size_t n = (size_t{6} << 20) + 123;
  std::vector<uint8_t> array(n);
  uint8_t* p = array.data();
  platform::PrefaultForWrite(p + 5, n / 2);
  for (size_t i = 0; i < n; ++i) p[i] = PatternAt(i);
  platform::PrefaultForWrite(p, n);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], PatternAt(i)) << "byte " << i;

  const size_t from = 100, length = (size_t{3} << 20) + 1000;
  platform::GiveBackPages(p + from, length);
  const uintptr_t page = 4096, base = reinterpret_cast<uintptr_t>(p);
  const size_t first = static_cast<size_t>((base + from + page - 1) / page * page - base);
  const size_t last = static_cast<size_t>((base + from + length) / page * page - base);
  ASSERT_LT(first, last);
  for (size_t i = 0; i < n; ++i) {
    if (i >= first && i < last)
      ASSERT_EQ(p[i], 0) << "byte " << i;
    else
      ASSERT_EQ(p[i], PatternAt(i)) << "byte " << i;
  }
}
