#include "script/ScriptHash.h"

#include <array>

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

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t HashString(const char* text) {
  uint32_t h = 0xDEADC0DEu;
  uint32_t s = 0x7FED7FEDu;
  if (text == nullptr) return h;
  for (const char* p = text; *p != '\0'; ++p) {
    uint8_t c = static_cast<uint8_t>(*p);
    h = (h + s) ^ kTable[c];
    // The byte enters the second word sign-extended.
    uint32_t signedByte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    s = signedByte + h + s * 33u + 3u;
  }
  return h;
}
