/*
 * Scales each 8-bit channel by the other's and truncates: 0x80 with 0x80 gives 16384 / 255 = 0x40.
 */
#include "core/ModulateARGB.h"

uint32_t ModulateARGB(uint32_t a, uint32_t b) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t ca = (a >> shift) & 0xFFu;
    uint32_t cb = (b >> shift) & 0xFFu;
    result |= ((ca * cb) / 255u) << shift;
  }
  return result;
}
