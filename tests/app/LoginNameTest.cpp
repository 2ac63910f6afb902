// The network game's logins: printable text only, trimmed, and one player
// whatever the letter case.
#include <gtest/gtest.h>

#include <string>

#include "app/LoginName.h"

namespace {

TEST(LoginNameTest, OnlyPrintableTextIsALoginAndItIsTrimmed) {
  struct Case {
    std::string given, kept;
  };
  const Case cases[] = {
      {"Alice", "Alice"},
      {"  Alice ", "Alice"},
      {"Jean Paul", "Jean Paul"},
      {"Ren\xe9", "Ren\xe9"},
      {"\x8a" "arka", "\x8a" "arka"},  // S caron
      {"", ""},
      {"   ", ""},
      {"Ali\nce", ""},             // a newline would forge a log line
      {"Alice\r", ""},
      {"\x1b[31mAlice", ""},       // a terminal escape
      {std::string("Al\0ice", 6), ""},
      {"\tAlice", ""},
      {"Alice\x7f", ""},
      {"Ali\xa0" "ce", ""},         // a no-break space shows as a space
      {"Ali\xad" "ce", ""},         // a soft hyphen shows nothing
      {"Ali\x81" "ce", ""},         // no character of the code page
      {std::string(32, 'L'), std::string(32, 'L')},
      {" " + std::string(32, 'L') + " ", std::string(32, 'L')},
      {std::string(33, 'L'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(loginname::Clean(c.given), c.kept) << c.given;
}

TEST(LoginNameTest, LoginsThatDifferOnlyInCaseOrSpacesAreOnePlayer) {
  EXPECT_TRUE(loginname::Same("Alice", "alice"));
  EXPECT_TRUE(loginname::Same("Alice", "ALICE "));
  EXPECT_TRUE(loginname::Same(" alice", "Alice"));
  EXPECT_TRUE(loginname::Same("\xc9lodie", "\xe9lodie"));  // E acute, either case
  EXPECT_TRUE(loginname::Same("\x8c" "dipe", "\x9c" "dipe"));
  EXPECT_FALSE(loginname::Same("Alice", "Alicia"));
  EXPECT_FALSE(loginname::Same("Alice", "Al ice"));
  EXPECT_FALSE(loginname::Same("\xd7", "\xf7"));  // the signs are no letters
  // What is not a login names nobody, not even itself.
  EXPECT_FALSE(loginname::Same("", ""));
  EXPECT_FALSE(loginname::Same("Ali\nce", "Ali\nce"));
}

}  // namespace
