#pragma once
// The TGA subset the engine reads and writes.
//
// Read: the 18-byte header (image-ID length at byte 0, little-endian width at
// 12-13 and height at 14-15, bits per pixel at 16); the image-ID field is
// skipped; colour-map type, image type and descriptor are not examined, so
// the pixels are taken as uncompressed and the rows stay in file order.
// 8-bit pictures have a palette of 256 blue-green-red triples after the ID
// field; 16-bit pixels are 1-5-5-5 words (top bit ignored); 24-bit pixels are
// blue, green, red; 32-bit pixels are blue, green, red, alpha, which is the
// 0xAARRGGBB word itself.
//
// Written: uncompressed true colour (image type 2), 32 or 16 bits, bottom-up
// (descriptor 0) or top-down (descriptor 0x20).
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader;

constexpr size_t kTgaHeaderSize = 18;
constexpr size_t kTgaPaletteSize = 256 * 3;
// Header, the longest ID field and a palette: what precedes the pixels.
constexpr size_t kTgaMaxLeadSize = kTgaHeaderSize + 255 + kTgaPaletteSize;

struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t imageType = 0;
  uint8_t bitDepth = 0;
  uint8_t descriptor = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  size_t pixelOffset = 0;  // where the pixels start
  uint32_t palette[256] = {};  // 0xFFRRGGBB, 8-bit pictures only
};

// Reads the header and skips the ID field; with readPalette, an 8-bit
// picture's palette too. Fails the reader (with its log line) when the bytes
// are not there.
bool ReadTgaHeader(ByteReader& reader, TgaHeader& header, bool readPalette);
// Bytes per pixel of a depth the reader supports (8, 16, 24, 32), else 0.
int TgaBytesPerPixel(int bitDepth);
// Checks that the header describes pixels this reader can expand into
// capacity words: a supported depth, no empty side, and a fit. Fails the
// reader with a log line otherwise.
bool CheckTgaPixels(ByteReader& reader, const TgaHeader& header, size_t capacity);
// The raw pixel bytes of the header's picture, stored at the start of pixels,
// expanded in place into 0xAARRGGBB words.
void ExpandTgaPixels(uint32_t* pixels, const TgaHeader& header);
// A whole TGA file in memory into pixels (capacity words). On failure (one
// log line labelled with label) pixels are left as they were.
bool DecodeTga(const uint8_t* data, size_t size, const char* label, uint32_t* pixels,
               size_t capacity, TgaHeader* header);

// The bytes of a TGA file: format 0 writes the 32-bit words unchanged,
// format 2 takes 16-bit 5-6-5 words and writes them as 1-5-5-5. False for
// other formats or sizes that do not fit the header.
bool EncodeTga(const void* pixels, int32_t width, int32_t height, int32_t format, bool topDown,
               std::vector<uint8_t>& out);
