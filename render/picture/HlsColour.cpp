// HLS to RGB conversion and the colourising of pictures.
#include <cmath>

#include "render/picture/TgaPicture.h"

namespace {

// Clamped to 0..1, scaled to 0..255 and rounded to nearest, ties to even.
uint32_t ToByte(float v) {
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  return static_cast<uint32_t>(std::nearbyint(v * 255.0f));
}

// The red, green and blue of (hue, lightness, saturation), or false when the
// colour is black (no positive m2) or the hue is outside its six sectors.
bool HlsChannels(float hue, float lightness, float saturation, uint32_t rgb[3]) {
  if (lightness > 1.0f) lightness = 1.0f;
  const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
  if (!(m2 > 0.0f)) return false;
  const float m1 = 2.0f * lightness - m2;
  const float h = hue * 0.0027777778f * 6.0f;
  if (!(h > -1.0f && h < 6.0f)) return false;  // also keeps the conversion defined
  const int sector = static_cast<int>(h);
  const float f = h - static_cast<float>(sector);
  const uint32_t top = ToByte(m2);
  const uint32_t bottom = ToByte(m1);
  const uint32_t rising = ToByte(m1 + (m2 - m1) * f);
  const uint32_t falling = ToByte(m2 - (m2 - m1) * f);
  switch (sector) {
    case 0:
      rgb[0] = top, rgb[1] = rising, rgb[2] = bottom;
      return true;
    case 1:
      rgb[0] = falling, rgb[1] = top, rgb[2] = bottom;
      return true;
    case 2:
      rgb[0] = bottom, rgb[1] = top, rgb[2] = rising;
      return true;
    case 3:
      rgb[0] = bottom, rgb[1] = falling, rgb[2] = top;
      return true;
    case 4:
      rgb[0] = rising, rgb[1] = bottom, rgb[2] = top;
      return true;
    case 5:
      rgb[0] = top, rgb[1] = bottom, rgb[2] = falling;
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t TgaPicture::HLSToRGB(float hue, float lightness, float saturation) {
  uint32_t rgb[3];
  if (!HlsChannels(hue, lightness, saturation, rgb)) return 0xFF000000u;
  return 0xFF000000u + rgb[0] * 65536u + rgb[1] * 256u + rgb[2];
}

void TgaPicture::Colourize(uint32_t* pixels, size_t count, const PictureInfo& info) {
  if (!pixels) return;
  for (size_t i = 0; i < count; ++i) {
    const float lightness =
        info.lightnessOffset + static_cast<float>(pixels[i] & 0xFF) / 255.0f - 0.5f;
    uint32_t rgb[3] = {0, 0, 0};
    if (!HlsChannels(info.hue, lightness, info.saturation, rgb)) rgb[0] = rgb[1] = rgb[2] = 0;
    pixels[i] = (pixels[i] & 0xFF000000u) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
  }
}
