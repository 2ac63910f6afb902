// The network game's password hashes: salted, never the text, and checked
// only against a well-formed stored hash.
#include <gtest/gtest.h>

#include <string>

#include "app/PasswordHash.h"

namespace {

TEST(PasswordHashTest, AHashChecksItsPasswordAndNoOther) {
  const std::string stored = passwordhash::Make("sesame");
  ASSERT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("sesame"), std::string::npos);
  EXPECT_TRUE(passwordhash::Check("sesame", stored));
  for (const char* other : {"", "Sesame", "sesam", "sesame ", "sesamex"}) EXPECT_FALSE(passwordhash::Check(other, stored)) << other;
  // A fresh salt each time: the same password gives another hash. A hash
  // of fewer rounds (an older save's) checks by its own count.
  const std::string again = passwordhash::Make("sesame", 100000);
  EXPECT_NE(again, stored);
  EXPECT_TRUE(passwordhash::Check("sesame", again));
  // The empty password is a password like any other.
  EXPECT_TRUE(passwordhash::Check("", passwordhash::Make("", 1000)));
}

TEST(PasswordHashTest, AnythingButAStoredHashMatchesNothing) {
  const std::string stored = passwordhash::Make("x", 100000);
  const std::string salt = stored.substr(21, 32), hash = stored.substr(54);
  for (const std::string& bad :
       {std::string(""), std::string("x"), "pbkdf2-sha256$100000$" + salt,
        "pbkdf2-sha1$100000$" + salt + "$" + hash, "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$-1$" + salt + "$" + hash, "pbkdf2-sha256$99999999999$" + salt + "$" + hash,
        "pbkdf2-sha256$1e5$" + salt + "$" + hash, "pbkdf2-sha256$100000$" + salt.substr(2) + "$" + hash,
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(1), "pbkdf2-sha256$100000$" + salt + "$" + hash + "0",
        "pbkdf2-sha256$100000$" + salt + "$" + std::string(64, 'g')})
    EXPECT_FALSE(passwordhash::Check("x", bad)) << bad;
}

// A hash asks for at most ten million rounds: more (from a damaged or
// hostile game file) would hold the password worker for seconds a check.
TEST(PasswordHashTest, NoHashOfMoreThanTenMillionRounds) {
  // The first count that is made ends the test: a higher limit would make
  // the next ones run for minutes.
  for (int rounds : {10000001, 20000000, 999999999}) ASSERT_EQ(passwordhash::Make("x", rounds), "") << rounds;
  EXPECT_EQ(passwordhash::Make("x", 0), "");
}

}  // namespace
