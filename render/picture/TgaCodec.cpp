/*
 * Parses and writes the TGA subset described in the header. DecodeTga runs ReadTgaHeader, then
 * CheckTgaPixels, then copies the raw pixel bytes into the caller's buffer, and ExpandTgaPixels
 * widens them there in place. The file loader calls the same header read and check itself, then
 * reads the pixels from the file. Every read failure goes through the ByteReader, which logs the
 * failure and reports it through Failed(). EncodeTga builds a whole file image in a byte vector,
 * setting the header bytes by their offsets.
 */
#include "render/picture/TgaCodec.h"

#include <cstring>

#include "core/ByteReader.h"
#include "render/picture/Picture.h"
#include "render/picture/TgaPicture.h"

bool ReadTgaHeader(ByteReader& reader, TgaHeader& header, bool readPalette) {
  header.idLength = reader.ReadU8();
  header.colourMapType = reader.ReadU8();
  header.imageType = reader.ReadU8();
  reader.Skip(9);  // colour-map fields and image origin
  header.width = reader.ReadU16();
  header.height = reader.ReadU16();
  header.bitDepth = reader.ReadU8();
  header.descriptor = reader.ReadU8();
  reader.Skip(header.idLength);
  // Palette triples are stored blue, green, red and become opaque 0xFFRRGGBB words; when Take
  // returns null the palette keeps its zero entries.
  if (readPalette && header.bitDepth == 8) {
    const uint8_t* p = reader.Take(kTgaPaletteSize);
    if (p) {
      for (int i = 0; i < 256; ++i, p += 3)
        header.palette[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  }
  header.pixelOffset = reader.Offset();
  return !reader.Failed();
}

int TgaBytesPerPixel(int bitDepth) {
  switch (bitDepth) {
    case 8:
    case 16:
    case 24:
    case 32:
      return bitDepth / 8;
    default:
      return 0;
  }
}

bool CheckTgaPixels(ByteReader& reader, const TgaHeader& header, size_t capacity) {
  if (TgaBytesPerPixel(header.bitDepth) == 0) {
    reader.Fail("unsupported TGA bit depth %d", header.bitDepth);
    return false;
  }
  if (header.width == 0 || header.height == 0) {
    reader.Fail("empty TGA picture %dx%d", header.width, header.height);
    return false;
  }
  // The product is formed in size_t, so 65535 x 65535 cannot overflow. It is compared in words,
  // the unit of the expanded buffer.
  const size_t count = size_t{header.width} * header.height;
  if (count > capacity) {
    reader.Fail("TGA picture %dx%d does not fit a buffer of %zu pixels", header.width,
                header.height, capacity);
    return false;
  }
  return true;
}

void ExpandTgaPixels(uint32_t* pixels, const TgaHeader& header) {
  const size_t count = size_t{header.width} * header.height;
  const int bytes = TgaBytesPerPixel(header.bitDepth);
  auto* raw = reinterpret_cast<uint8_t*>(pixels);
  // 32-bit data already has the 0xAARRGGBB layout, and 0 marks an unsupported depth, so both are
  // left as read.
  if (bytes == 4 || bytes == 0) return;
  // From the last pixel down: word i never overlaps the raw bytes of a pixel
  // below i that is still to be read.
  for (size_t i = count; i-- > 0;) {
    const uint8_t* p = raw + i * static_cast<size_t>(bytes);
    uint32_t word;
    if (bytes == 1) {
      word = header.palette[p[0]];
    } else if (bytes == 2) {
      const uint32_t v = p[0] | (uint32_t{p[1]} << 8);
      // Each 5-bit channel moves to the top of its byte: 0x7FFF gives 0xFFF8F8F8, so full
      // intensity reads as 0xF8, not 0xFF.
      word = 0xFF000000u + (((v >> 10) & 31) << 19) + (((v >> 5) & 31) << 11) + ((v & 31) << 3);
    } else {
      word = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    std::memcpy(raw + i * 4, &word, 4);
  }
}

bool DecodeTga(const uint8_t* data, size_t size, const char* label, uint32_t* pixels,
               size_t capacity, TgaHeader* out) {
  ByteReader reader(data, size, label);
  TgaHeader header;
  // The capacity check comes first, so the raw bytes, at most 4 a pixel, then fit the buffer; a
  // null Take exits before anything is written.
  if (!ReadTgaHeader(reader, header, true) || !CheckTgaPixels(reader, header, capacity))
    return false;
  const size_t bytes = size_t{header.width} * header.height *
                       static_cast<size_t>(TgaBytesPerPixel(header.bitDepth));
  const uint8_t* raw = reader.Take(bytes);
  if (!raw) return false;
  std::memcpy(pixels, raw, bytes);
  ExpandTgaPixels(pixels, header);
  if (out) *out = header;
  return true;
}

bool EncodeTga(const void* pixels, int32_t width, int32_t height, int32_t format, bool topDown,
               std::vector<uint8_t>& out) {
  out.clear();
  // A zero side with null pixels is accepted and yields a header-only file.
  if ((format != PICSAVE_32BIT && format != PICSAVE_16BIT) || width < 0 || height < 0 ||
      width > 0xFFFF || height > 0xFFFF || (!pixels && width && height))
    return false;
  const size_t count = size_t(width) * size_t(height);
  const size_t pixelBytes = format == PICSAVE_32BIT ? 4 : 2;
  // Zero-filled, so the ID length, colour-map fields and origin need no stores.
  out.assign(kTgaHeaderSize + count * pixelBytes, 0);
  out[2] = 2;
  out[12] = static_cast<uint8_t>(width);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = format == PICSAVE_32BIT ? 32 : 16;
  // Bit 0x20 of the descriptor marks the first stored row as the top one.
  out[17] = topDown ? 0x20 : 0;
  uint8_t* dst = out.data() + kTgaHeaderSize;
  if (format == PICSAVE_32BIT) {
    if (count) std::memcpy(dst, pixels, count * 4);
  } else {
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, src + 2 * i, 2);
      // Green loses its lowest bit and the top bit stays 0: 0xFFFF becomes 0x7FFF.
      v = TgaPicture::RGB565ToRGB555(v);
      std::memcpy(dst + 2 * i, &v, 2);
    }
  }
  return true;
}
