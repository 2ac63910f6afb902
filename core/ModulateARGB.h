#pragma once
// Multiplies two 0xAARRGGBB colours channel by channel: (a * b) / 255 each,
// so 0xFFFFFFFF is neutral and 0 gives transparent black.
#include <cstdint>

uint32_t ModulateARGB(uint32_t a, uint32_t b);
