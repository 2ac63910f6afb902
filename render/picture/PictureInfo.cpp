/*
 * Halvings of a size: 8 gives 3, 9 also 3, and 0 or less gives 0.
 */
#include "render/picture/PictureInfo.h"

int32_t SizeExponent(int32_t v) {
  int32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}
