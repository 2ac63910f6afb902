/*
 * Wraps libcrypto for secrets: a comparison whose time does not depend on where the bytes differ,
 * and random bytes drawn in int-sized pieces.
 */
#include "platform/SecretBytes.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>

namespace platform {

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool RandomBytes(void* out, size_t count) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    // RAND_bytes takes an int count, so a larger request is filled INT_MAX bytes at a time.
    const int part = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    if (RAND_bytes(bytes, part) != 1) return false;
    bytes += part;
    count -= static_cast<size_t>(part);
  }
  return true;
}

}  // namespace platform
