#include "script/ScriptHash.h"

namespace {

// 256 fixed values between 152,933 and 939,194. The first six are the
// classic ones; the rest come from a fixed generator, since only the spread
// matters.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  const uint32_t first[6] = {432037, 394332, 701666, 264676, 463369, 205714};
  for (int i = 0; i < 6; ++i) t[i] = first[i];
  uint32_t s = 0x2545F491u;
  for (int i = 6; i < 256; ++i) {
    s = s * 1664525u + 1013904223u;
    t[i] = 152933u + (s >> 8) % (939194u - 152933u + 1u);
  }
  return t;
}

}  // namespace

constinit const std::array<uint32_t, 256> kScriptHashTable = MakeTable();

uint32_t HashString(const char* text) {
  ScriptHasher hasher;
  if (text == nullptr) return hasher.h;
  for (const char* p = text; *p != '\0'; ++p) hasher.Add(static_cast<unsigned char>(*p));
  return hasher.h;
}

ScriptName ScriptName::Of(const char* text) {
  ScriptNameHasher hasher;
  const char* p = text;
  for (; *p != '\0' && p - text < kSignificantLength; ++p) hasher.Add(static_cast<unsigned char>(*p));
  const uint32_t significant = static_cast<uint32_t>(p - text);
  while (*p != '\0') ++p;
  return {text, static_cast<uint32_t>(p - text), hasher.Finish(significant)};
}
