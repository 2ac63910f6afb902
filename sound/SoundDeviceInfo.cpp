/*
 * Gives sound devices a comparable 16-byte id. Equality compares every field, and FromName derives
 * the id from a device name, so the same name always yields the same id.
 */
#include "sound/SoundDeviceInfo.h"

#include <cstring>

bool SoundDeviceGuid::IsZero() const { return *this == SoundDeviceGuid(); }

bool SoundDeviceGuid::operator==(const SoundDeviceGuid& o) const {
  return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && std::memcmp(data4, o.data4, 8) == 0;
}

SoundDeviceGuid SoundDeviceGuid::FromName(const char* name) {
  SoundDeviceGuid g;
  if (!name || !*name) return g;
  // Two FNV-1a passes with different bases fill the 16 bytes.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (const char* p = name; *p; ++p) {
    a = (a ^ static_cast<uint8_t>(*p)) * 0x100000001b3ull;
    b = (b ^ static_cast<uint8_t>(*p)) * 0x100000001b3ull;
  }
  // The upper, middle and lower bits of the first hash fill the three fields; the second hash
  // fills data4 from its high byte down.
  g.data1 = static_cast<uint32_t>(a >> 32);
  g.data2 = static_cast<uint16_t>(a >> 16);
  g.data3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  // An all-zero result would equal the id returned for a null or empty name, so one bit is set to
  // keep them apart.
  if (g.IsZero()) g.data4[7] = 1;
  return g;
}
