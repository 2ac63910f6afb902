// Pixel operations of TgaPicture: halving, edge copy, layer blending, pixel
// reads and the 16-bit conversions.
#include <cstring>

#include "render/picture/TgaPicture.h"

void TgaPicture::HalveWidth(uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t half = size_t(width) * size_t(height) / 2;
  // Pixel i is written after 2i and 2i+1 are read, and both are at or past i, so this works in
  // place. Average halves each channel and drops its low bit so that no channel carries into the
  // next; two 0xFFFFFFFF pixels give 0xFCFCFCFC.
  for (size_t i = 0; i < half; ++i) pixels[i] = Average(pixels[2 * i], pixels[2 * i + 1]);
}

void TgaPicture::HalveHeight(uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  // Row r is read from rows 2r and 2r+1, never below r, so this works in place; an odd last row is
  // dropped.
  for (size_t row = 0; row < size_t(height) / 2; ++row) {
    const uint32_t* a = pixels + 2 * row * w;
    const uint32_t* b = a + w;
    uint32_t* out = pixels + row * w;
    for (size_t x = 0; x < w; ++x) out[x] = Average(a[x], b[x]);
  }
}

void TgaPicture::CopyEdges(uint32_t* pixels, int32_t width, int32_t height) {
  // With a side of 2 or less, the copies of the first and last rows or columns would overwrite
  // each other, so nothing is done.
  if (!pixels || width <= 2 || height <= 2) return;
  const size_t w = size_t(width);
  const size_t h = size_t(height);
  // For even sides, the next halving then pairs each edge row and column with a copy of itself, so
  // the edges are not blended with their inner neighbours.
  std::memcpy(pixels + w, pixels, w * 4);
  std::memcpy(pixels + (h - 2) * w, pixels + (h - 1) * w, w * 4);
  for (size_t row = 0; row < h; ++row) {
    uint32_t* line = pixels + row * w;
    line[1] = line[0];
    line[w - 2] = line[w - 1];
  }
}

void TgaPicture::BlendOver(const uint32_t* layer, uint32_t* pixels, size_t count) {
  if (!layer || !pixels) return;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = layer[i] >> 24;
    if (a == 0) continue;
    uint32_t result = pixels[i] & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t p = (pixels[i] >> shift) & 0xFF;
      const uint32_t l = (layer[i] >> shift) & 0xFF;
      // Example: A 128, pixel 200, layer 100 gives 200 x 127 / 256 = 99 plus 100 x 128 / 256 = 50,
      // so 149. With A 255, a layer channel of 255 gives 254.
      result |= ((p * (255 - a)) / 256 + (l * a) / 256) << shift;
    }
    pixels[i] = result;
  }
}

uint32_t TgaPicture::GetPixel(const uint32_t* pixels, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
  if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
  // Row y from the top is stored row height - 1 - y: y 0 of a 4-row picture reads the last stored
  // row.
  return pixels[size_t(x) + size_t(height - 1 - y) * size_t(width)];
}

namespace {

// Writes the 16-bit result of pixel i over the front of the buffer; word i is
// read before any later write reaches it.
template <typename Convert>
void Pack16(uint32_t* pixels, size_t count, Convert convert) {
  if (!pixels) return;
  auto* out = reinterpret_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t v = convert(pixels[i]);
    std::memcpy(out + 2 * i, &v, 2);
  }
}

}  // namespace

void TgaPicture::ToARGB4444(uint32_t* pixels, size_t count) {
  Pack16(pixels, count, [](uint32_t p) {
    // Example: 0xFF884422 packs to 0xF842.
    return static_cast<uint16_t>(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                 ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
  });
}

void TgaPicture::ToARGB1555(uint32_t* pixels, size_t count) {
  Pack16(pixels, count, [](uint32_t p) {
    // Alpha keeps only its top bit, so any alpha below 128 becomes 0.
    return static_cast<uint16_t>(((p >> 16) & 0x8000) | ((p >> 9) & 0x7C00) |
                                 ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
  });
}

void TgaPicture::ToRGB565(uint32_t* pixels, size_t count) {
  Pack16(pixels, count, [](uint32_t p) {
    // Alpha is dropped; red and blue keep 5 bits, green keeps 6.
    return static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) |
                                 ((p >> 3) & 0x001F));
  });
}
