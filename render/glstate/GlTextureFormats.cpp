// Texture formats and picture scaling shared by the renderers on the OpenGL
// device layer.
#include "render/glstate/GlTextureFormats.h"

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

void BoxScale(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* destination, int32_t dw, int32_t dh) {
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t y0 = int32_t(int64_t(y) * sh / dh);
    int32_t y1 = int32_t(int64_t(y + 1) * sh / dh);
    if (y1 <= y0) y1 = y0 + 1;
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t x0 = int32_t(int64_t(x) * sw / dw);
      int32_t x1 = int32_t(int64_t(x + 1) * sw / dw);
      if (x1 <= x0) x1 = x0 + 1;
      uint64_t sum[4] = {};
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = source[size_t(sy) * size_t(sw) + size_t(sx)];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
      destination[size_t(y) * size_t(dw) + size_t(x)] = out;
    }
  }
}

}  // namespace glstate
