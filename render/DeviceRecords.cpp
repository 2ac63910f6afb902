/*
 * Maps an exact screen size to its mask bit. The 32-bit bit is the 16-bit bit shifted left once,
 * so 800x600 in 32 bits gives 0x8.
 */
#include "render/DeviceRecords.h"

uint32_t DisplayModeBit(int width, int height, bool bits32) {
  uint32_t bit = 0;
  if (width == 640 && height == 480) bit = MODE_640x480;
  else if (width == 800 && height == 600) bit = MODE_800x600;
  else if (width == 1024 && height == 768) bit = MODE_1024x768;
  else if (width == 1280 && height == 960) bit = MODE_1280x960;
  else if (width == 1280 && height == 1024) bit = MODE_1280x1024;
  else if (width == 1600 && height == 1200) bit = MODE_1600x1200;
  return bits32 ? bit << 1 : bit;
}
