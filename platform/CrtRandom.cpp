/*
 * Two function-local generators, each seeded 1 and built on first use; CrtRand and CrtSrand reach
 * only the process one.
 */
#include "platform/CrtRandom.h"

namespace platform {

CrtRandom& ProcessRandom() {
  static CrtRandom generator(1);
  return generator;
}

CrtRandom& VisualRandom() {
  static CrtRandom generator(1);
  return generator;
}

int CrtRand() { return ProcessRandom().Next(); }
void CrtSrand(uint32_t seed) { ProcessRandom().Seed(seed); }

}  // namespace platform
