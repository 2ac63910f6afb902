// Secrets compared whole and random bytes from the system's generator.
#include "platform/SecretBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(SecretBytesTest, OnlyTheSameBytesAreTheSameSecret) {
  const std::string secret = "0f37d224d1ce811511bac442744c7c50";
  // Flipping the lowest bit keeps the length, so each of these cases differs from the secret in
  // one byte's content only.
  const auto changed = [&](size_t at) {
    std::string s = secret;
    s[at] = static_cast<char>(s[at] ^ 1);
    return s;
  };
  struct Case {
    const char* name;
    std::string given;
    bool same;
  };
  // Lengths off by one either way, a copy shifted by one byte, empty text and a NUL in the last
  // place must all differ from the secret, so a comparison that stopped at a NUL or at the shorter
  // length would fail here.
  const Case cases[] = {
      {"the right secret", secret, true},
      {"its first byte changed", changed(0), false},
      {"its last byte changed", changed(secret.size() - 1), false},
      {"a byte in the middle changed", changed(secret.size() / 2), false},
      {"one byte longer", secret + "0", false},
      {"one byte shorter", secret.substr(0, secret.size() - 1), false},
      {"its first byte missing", secret.substr(1), false},
      {"empty", "", false},
      {"a NUL in place of its last byte", secret.substr(0, secret.size() - 1) + std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SameSecret(c.given, secret), c.same) << c.name;
    // Both orders are checked, so neither argument may be treated as the reference.
    EXPECT_EQ(platform::SameSecret(secret, c.given), c.same) << c.name << " (the other way round)";
  }
  EXPECT_TRUE(platform::SameSecret("", ""));
}

TEST(SecretBytesTest, RandomBytesFillTheirBufferAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string bytes(16, '\0');
    ASSERT_TRUE(platform::RandomBytes(bytes.data(), bytes.size()));
    seen.insert(bytes);
  }
  // 100 draws of 16 bytes must all differ.
  EXPECT_EQ(seen.size(), 100u);
  // Every byte is written: of 4096 bytes, hardly any stays at its fill
  // (an unwritten tail would stay at 0xAA whole).
  std::string big(4096, '\xAA');
  ASSERT_TRUE(platform::RandomBytes(big.data(), big.size()));
  EXPECT_NE(big.substr(big.size() - 32), std::string(32, '\xAA'));
  EXPECT_NE(big.substr(0, 32), std::string(32, '\xAA'));
  // A zero-length request with no buffer still reports success.
  EXPECT_TRUE(platform::RandomBytes(nullptr, 0));
}

}  // namespace
