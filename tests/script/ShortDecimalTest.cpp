// The quick reading of short reals must give the very float std::from_chars
// gives (the compiled file holds the value's bits), and must leave every
// text it cannot read exactly to the full reading.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "script/ShortDecimal.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Reads text both ways; a text the quick reading takes must match bit for bit.
// Counts the texts it took.
void Compare(const std::string& text, int* taken) {
  float quick = -1.0f;
  if (!ReadShortDecimal(text.data(), text.size(), &quick)) {
    EXPECT_EQ(quick, -1.0f) << text;  // untouched
    return;
  }
  ++*taken;
  float full = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), full);
  ASSERT_TRUE(error == std::errc() && stop == text.data() + text.size()) << text;
  EXPECT_EQ(Bits(quick), Bits(full)) << text << ": " << quick << " vs " << full;
}

TEST(ShortDecimal, GivesTheCorrectlyRoundedFloatOfEveryTextItTakes) {
  int taken = 0;
  // Every point position in numbers around the 2^24 bound, where a float
  // stops holding every whole number, and in runs of small numbers.
  for (uint32_t m : {0u, 1u, 5u, 9u, 10u, 99u, 375u, 16777215u, 16777216u, 16777217u, 9999999u, 12345678u}) {
    const std::string digits = std::to_string(m);
    for (size_t zeros = 0; zeros < 4; ++zeros) {
      const std::string padded = std::string(zeros, '0') + digits;
      for (size_t point = 0; point <= padded.size(); ++point)
        Compare(padded.substr(0, point) + "." + padded.substr(point), &taken);
      Compare(padded, &taken);
    }
  }
  for (uint32_t m = 0; m < 200000; m += 7)
    for (int point = 0; point < 7; ++point) {
      std::string t = std::to_string(m);
      if (static_cast<size_t>(point) <= t.size()) t.insert(t.size() - static_cast<size_t>(point), ".");
      Compare(t, &taken);
    }
  std::mt19937 random(17);
  for (int i = 0; i < 200000; ++i) {
    std::string t = std::to_string(random() % 100000000u);
    const size_t point = random() % (t.size() + 1);
    t.insert(point, ".");
    Compare(t, &taken);
  }
  EXPECT_GT(taken, 100000);
}

TEST(ShortDecimal, LeavesOtherTextsToTheFullReading) {
  for (const char* text : {"", ".", "..", "1..2", "1.2.3", "1e5", "1.5e3", "2E1", "-1.5", "+1", "1.5f", " 1",
                           "0x10", "16777217", "1677721.7", "0.00000000001", "123456789012", "1234567.8901",
                           "inf", "nan"}) {
    float value = -1.0f;
    EXPECT_FALSE(ReadShortDecimal(text, std::strlen(text), &value)) << text;
    EXPECT_EQ(value, -1.0f) << text;
  }
}

}  // namespace
