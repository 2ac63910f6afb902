#pragma once
// Salted password hashes for the network game's logins: a login is tied to
// the first password it was seen with, and only this hash of it is kept.
// The stored form is "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in
// lower-case hex): PBKDF2 with HMAC-SHA-256 over a random 16-byte salt.
// Each stored hash names its own round count, so a hash made with fewer
// rounds (an older save) still checks.
//
// A hash takes a fraction of a second: the game makes and checks them on
// its password worker (PasswordWorker.h), never on the frame.
#include <string>

namespace passwordhash {

// The rounds of a new hash (OWASP's recommendation for PBKDF2-HMAC-SHA-256).
constexpr int kIterations = 600000;

// A new stored hash of the password with a fresh random salt; "" when the
// system gives no random bytes or the round count is not 1 or more.
std::string Make(const std::string& password, int iterations = kIterations);
// True when the password gives the stored hash; false for anything that is
// not a stored hash of this form.
bool Check(const std::string& password, const std::string& stored);

}  // namespace passwordhash
