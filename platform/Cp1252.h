#pragma once
// The Windows-1252 code page, the one the game's texts are written in.
#include <cstdint>

namespace platform {

// The Unicode code point of a byte; 0 for the five bytes the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
uint32_t CodePointOfCp1252(uint8_t byte);

// The byte of a code point, or -1 when the code page has none.
int32_t Cp1252ByteOfCodePoint(uint32_t codePoint);

}  // namespace platform
