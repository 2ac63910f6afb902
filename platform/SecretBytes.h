#pragma once
// Secrets are compared and made in one place: passwords' hashes and race
// passes go through here.
//   SameSecret   compares two byte strings in a time that depends on their
//                lengths only, never on where they first differ (libcrypto's
//                CRYPTO_memcmp), so a wrong guess tells nothing of the right
//                secret;
//   RandomBytes  fills a buffer from libcrypto's generator (RAND_bytes),
//                which the system's entropy seeds.
#include <cstddef>
#include <string_view>

namespace platform {

// True when a and b hold the same bytes. Strings of different lengths
// differ (a secret's length is no secret here: passes and hashes have one
// fixed length each).
bool SameSecret(std::string_view a, std::string_view b);
// Fills out with count random bytes; false (and out not to be used) when the
// generator gives none.
bool RandomBytes(void* out, size_t count);

}  // namespace platform
