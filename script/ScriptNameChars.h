#pragma once
// The character compare of the compiler's name tables, made once a stored
// name's hash and length agree with the name looked up: a few word loads
// whose differences are or-ed together, with no stop at the first
// difference (the names almost always are the same by then).
#include <cstdint>
#include <cstring>

namespace script_names {

inline uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline uint32_t Load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline uint16_t Load16(const char* p) {
  uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// SameChars for more than 16 characters: word by word, the last word
// overlapping the one before it.
[[gnu::noinline]] inline bool SameLongChars(const char* a, const char* b, uint32_t n) {
  uint64_t differ = Load64(a + n - 8) ^ Load64(b + n - 8);
  for (uint32_t i = 0; i + 8 < n; i += 8) differ |= Load64(a + i) ^ Load64(b + i);
  return differ == 0;
}

// Whether a[0, n) and b[0, n) are the same characters; both must hold at
// least n characters, and no character at or past n is read. Up to 16
// characters are covered by two loads that overlap as far as they must.
inline bool SameChars(const char* a, const char* b, uint32_t n) {
  if (n >= 8) {
    if (n > 16) [[unlikely]]
      return SameLongChars(a, b, n);
    return ((Load64(a) ^ Load64(b)) | (Load64(a + n - 8) ^ Load64(b + n - 8))) == 0;
  }
  if (n >= 4) return ((Load32(a) ^ Load32(b)) | (Load32(a + n - 4) ^ Load32(b + n - 4))) == 0;
  if (n >= 2) return ((Load16(a) ^ Load16(b)) | (a[n - 1] ^ b[n - 1])) == 0;
  return n == 0 || a[0] == b[0];
}

// The first min(n, 8) characters of s[0, n) in one word, taken as SameChars
// takes them: two names of one length have the same head exactly when those
// characters are the same (s holds at least n characters).
inline uint64_t Head(const char* s, uint32_t n) {
  if (n >= 8) return Load64(s);
  if (n >= 4) return Load32(s) | uint64_t{Load32(s + n - 4)} << 32;
  if (n >= 2) return Load16(s) | uint64_t{Load16(s + n - 2)} << 16;
  return n == 0 ? 0 : static_cast<unsigned char>(s[0]);
}

}  // namespace script_names
