#pragma once
// The 32-bit string hash that spreads names over the compiler's symbol and
// type buckets. No hash value is ever stored in a file.
//
// ScriptHasher takes the bytes one at a time, so the lexer hashes a name in
// the same pass that finds its end; HashString is the same over a C string.
#include <array>
#include <cstdint>

extern const std::array<uint32_t, 256> kScriptHashTable;

struct ScriptHasher {
  uint32_t h = 0xDEADC0DEu;
  uint32_t s = 0x7FED7FEDu;

  void Add(unsigned char c) {
    h = (h + s) ^ kScriptHashTable[c];
    // The byte enters the second word sign-extended.
    const uint32_t signedByte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    s = signedByte + h + s * 33u + 3u;
  }
};

uint32_t HashString(const char* text);

// The hash the compiler's symbol and type tables spread names with, taken a
// byte at a time so that the lexer hashes a name while it finds its end: a
// rotate and xor per character of the name's significant part, mixed once
// with their number at the end so that the low bits that pick a slot depend
// on every character. No such hash is stored in a file.
struct ScriptNameHasher {
  uint32_t h = 0x811C9DC5u;

  constexpr void Add(unsigned char c) { h = ((h << 5) | (h >> 27)) ^ c; }
  constexpr uint32_t Finish(uint32_t significant) const {
    uint32_t x = h ^ significant;
    x *= 0x9E3779B1u;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    return x;
  }
};

// A name as the symbol and type tables look it up: its text (NUL-terminated),
// its length, and the ScriptNameHasher hash of its significant part, the
// first kSignificantLength characters that the tables keep of a name.
struct ScriptName {
  static constexpr uint32_t kSignificantLength = 79;

  const char* text;
  uint32_t length;
  uint32_t hash;

  // Measures and hashes text in one pass (text is not null).
  static ScriptName Of(const char* text);
  // How many of its characters the tables compare.
  uint32_t Significant() const { return length < kSignificantLength ? length : kSignificantLength; }
};
