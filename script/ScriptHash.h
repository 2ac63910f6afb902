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

// A name as the symbol and type tables look it up: its text (NUL-terminated),
// its length, and the hash of its significant part, the first
// kSignificantLength characters that the tables keep of a name.
struct ScriptName {
  static constexpr uint32_t kSignificantLength = 79;

  const char* text;
  uint32_t length;
  uint32_t hash;

  // Measures and hashes text in one pass (text is not null).
  static ScriptName Of(const char* text);
};
