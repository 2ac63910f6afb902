/*
 * Builds and reads the stored form "scheme$iterations$salt$hash". Make draws a salt from
 * platform::RandomBytes, derives the hash with OpenSSL's PBKDF2 and hex-encodes both. Check splits
 * the stored text at its '$' marks and validates the round count and both hex lengths. It then
 * derives again with the stored salt and rounds and compares the raw bytes with
 * platform::SameSecret. Any malformed part makes Check false, and any failure makes Make return
 * "".
 */
#include "app/PasswordHash.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>

#include "platform/SecretBytes.h"

namespace passwordhash {

namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";
// The most iterations a stored hash may ask for: a damaged or hostile game
// file must not make a check run for minutes.
constexpr long kMostIterations = 10000000;

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    // The high nibble comes first, so the byte 0xA7 becomes "a7".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool Unhex(const std::string& text, unsigned char* out, size_t count) {
  // Exactly two digits are needed per byte, so a 16-byte salt must be 32 characters. Only '0'-'9'
  // and 'a'-'f' are accepted, so upper-case hex fails.
  if (text.size() != count * 2) return false;
  for (size_t i = 0; i < count; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = text[i * 2 + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out[i] = static_cast<unsigned char>(v);
  }
  return true;
}

// The salt length is fixed at kSaltBytes and the output at kHashBytes, so both buffers must be
// that size. PKCS5_PBKDF2_HMAC returns 1 on success.
bool Derive(const std::string& password, const unsigned char* salt, int iterations, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltBytes, iterations,
                           EVP_sha256(), kHashBytes, out) == 1;
}

}  // namespace

std::string Make(const std::string& password, int iterations) {
  unsigned char salt[kSaltBytes];
  unsigned char hash[kHashBytes];
  // The round count is checked before any random bytes are drawn. It is the same bound that Check
  // applies to stored hashes.
  if (iterations < 1 || iterations > kMostIterations) return "";
  if (!platform::RandomBytes(salt, sizeof salt) || !Derive(password, salt, iterations, hash)) return "";
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + Hex(salt, sizeof salt) + "$" +
         Hex(hash, sizeof hash);
}

bool Check(const std::string& password, const std::string& stored) {
  const std::string scheme = std::string(kScheme) + "$";
  if (stored.compare(0, scheme.size(), scheme) != 0) return false;
  // saltAt is the '$' that ends the round count. hashAt is the next one, and everything after
  // hashAt is the hash.
  const size_t saltAt = stored.find('$', scheme.size());
  if (saltAt == std::string::npos) return false;
  const size_t hashAt = stored.find('$', saltAt + 1);
  if (hashAt == std::string::npos) return false;
  const std::string count = stored.substr(scheme.size(), saltAt - scheme.size());
  char* end = nullptr;
  const long iterations = std::strtol(count.c_str(), &end, 10);
  // An end pointer not at the terminator rejects trailing text such as "600000x". The upper bound
  // also keeps the value within int for the cast passed to Derive.
  if (count.empty() || *end != 0 || iterations < 1 || iterations > kMostIterations) return false;
  unsigned char salt[kSaltBytes];
  unsigned char expected[kHashBytes];
  unsigned char actual[kHashBytes];
  // A hash part holding another '$' fails here, because its length or digits no longer match.
  if (!Unhex(stored.substr(saltAt + 1, hashAt - saltAt - 1), salt, sizeof salt) ||
      !Unhex(stored.substr(hashAt + 1), expected, sizeof expected))
    return false;
  if (!Derive(password, salt, static_cast<int>(iterations), actual)) return false;
  // The comparison is over the 32 derived bytes, not over their hex text.
  return platform::SameSecret(std::string_view(reinterpret_cast<const char*>(actual), sizeof actual),
                             std::string_view(reinterpret_cast<const char*>(expected), sizeof expected));
}

}  // namespace passwordhash
