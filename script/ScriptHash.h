#pragma once
// The 32-bit string hash that spreads names over the compiler's symbol and
// type buckets. No hash value is ever stored in a file.
#include <cstdint>

uint32_t HashString(const char* text);
