// Texture formats and picture scaling shared by the renderers on the OpenGL
// device layer.
#include "render/glstate/GlTextureFormats.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <cstddef>

#include "render/TextureDesc.h"

namespace glstate {

gl::PixelFormat DeviceFormatOf(int32_t format, bool withCompressed) {
  switch (format) {
    case TEXFMT_RGB565: return gl::PixelFormat::kRGB565;
    case TEXFMT_ARGB1555: return gl::PixelFormat::kARGB1555;
    case TEXFMT_ARGB4444: return gl::PixelFormat::kARGB4444;
    case TEXFMT_DXT1:
    case TEXFMT_DXT1_ALT: return withCompressed ? gl::PixelFormat::kDXT1 : gl::PixelFormat::kARGB8888;
    case TEXFMT_DXT5: return withCompressed ? gl::PixelFormat::kDXT5 : gl::PixelFormat::kARGB8888;
    default: return gl::PixelFormat::kARGB8888;
  }
}

int32_t FormatCodeOf(gl::PixelFormat format) {
  switch (format) {
    case gl::PixelFormat::kRGB565: return TEXFMT_RGB565;
    case gl::PixelFormat::kARGB1555: return TEXFMT_ARGB1555;
    case gl::PixelFormat::kARGB4444: return TEXFMT_ARGB4444;
    case gl::PixelFormat::kDXT1: return TEXFMT_DXT1_ALT;
    case gl::PixelFormat::kDXT5: return TEXFMT_DXT5;
    default: return TEXFMT_ARGB8888;
  }
}

namespace {

// Weights of the source columns (or rows) under each destination pixel.
struct Tap {
  int32_t index;
  double weight;
};

int32_t EdgeIndex(int32_t i, int32_t n, bool mirror) {
  if (i >= 0 && i < n) return i;
  if (mirror) {
    // Reflected at the edge: -1 is 0, n is n - 1; far outside keeps folding.
    const int32_t period = 2 * n;
    int32_t m = ((i % period) + period) % period;
    return m < n ? m : period - 1 - m;
  }
  return ((i % n) + n) % n;
}

std::vector<std::vector<Tap>> Taps(int32_t source, int32_t destination, bool mirror) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(destination));
  const double scale = double(source) / double(destination);
  const double footprint = scale > 1.0 ? scale : 1.0;
  for (int32_t d = 0; d < destination; ++d) {
    const double centre = (d + 0.5) * scale;
    const double a = centre - footprint / 2.0, b = centre + footprint / 2.0;
    for (int32_t i = int32_t(std::floor(a)); double(i) < b; ++i) {
      const double w = std::min(b, double(i + 1)) - std::max(a, double(i));
      if (w > 1e-9) taps[size_t(d)].push_back({EdgeIndex(i, source, mirror), w / footprint});
    }
  }
  return taps;
}

// Bits of alpha, red, green and blue of a 16-bit format code; 8 = kept.
void ChannelBits(int32_t format, int32_t bits[4]) {
  bits[0] = bits[1] = bits[2] = bits[3] = 8;
  if (format == TEXFMT_RGB565) bits[1] = 5, bits[2] = 6, bits[3] = 5;
  if (format == TEXFMT_ARGB1555) bits[0] = 1, bits[1] = bits[2] = bits[3] = 5;
  if (format == TEXFMT_ARGB4444) bits[0] = bits[1] = bits[2] = bits[3] = 4;
}

constexpr int32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

void BoxScale(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* destination, int32_t dw, int32_t dh,
              const BoxScaleOptions& options) {
  if (!source || !destination || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const std::vector<std::vector<Tap>> columns = Taps(sw, dw, options.mirror);
  const std::vector<std::vector<Tap>> rows = Taps(sh, dh, options.mirror);
  int32_t bits[4];
  ChannelBits(options.ditherFormat, bits);
  // Channels in the order of the word's bytes from the top: a, r, g, b.
  std::vector<double> line(size_t(dw) * 4);
  for (int32_t y = 0; y < dh; ++y) {
    std::fill(line.begin(), line.end(), 0.0);
    for (const Tap& row : rows[size_t(y)]) {
      const uint32_t* src = source + size_t(row.index) * size_t(sw);
      for (int32_t x = 0; x < dw; ++x)
        for (const Tap& column : columns[size_t(x)]) {
          const uint32_t p = src[column.index];
          const double w = row.weight * column.weight;
          for (int c = 0; c < 4; ++c) line[size_t(x) * 4 + c] += w * double((p >> (24 - 8 * c)) & 0xFF);
        }
    }
    for (int32_t x = 0; x < dw; ++x) {
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        const double v = std::clamp(line[size_t(x) * 4 + c], 0.0, 255.0);
        uint32_t channel;
        if (bits[c] < 8) {
          // The level the ordered dither picks, written back as the 8-bit
          // value that the device's conversion turns into that level.
          const int32_t levels = (1 << bits[c]) - 1;
          const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
          const int32_t q = std::clamp(int32_t(std::floor(v * levels / 255.0 + threshold)), 0, levels);
          channel = uint32_t((q * 255 + levels / 2) / levels);
        } else {
          channel = uint32_t(v + 0.5);
        }
        out |= std::min<uint32_t>(channel, 255u) << (24 - 8 * c);
      }
      destination[size_t(y) * size_t(dw) + size_t(x)] = out;
    }
  }
}

}  // namespace glstate
