#pragma once
// Salted password hashes for the network game's logins: a login is tied to
// the first password it was seen with, and only this hash of it is kept.
// The stored form is "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in
// lower-case hex): PBKDF2 with HMAC-SHA-256 over a random 16-byte salt.
#include <string>

namespace passwordhash {

constexpr int kIterations = 100000;

// A new stored hash of the password with a fresh random salt; "" when the
// system gives no random bytes.
std::string Make(const std::string& password);
// True when the password gives the stored hash; false for anything that is
// not a stored hash of this form.
bool Check(const std::string& password, const std::string& stored);

}  // namespace passwordhash
