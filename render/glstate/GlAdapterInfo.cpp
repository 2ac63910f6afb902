// The adapter description shared by the renderers on the OpenGL device layer.
#include "render/glstate/GlAdapterInfo.h"

#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "platform/gl/GlPlatform.h"

namespace glstate {

// Two hashes are built, one over "vendor\nrenderer" and one over the swapped order, each from its
// own seed. Byte k*8+i holds bits 8i..8i+7 of hash k, so out[0..7] is the first hash in
// little-endian order and out[8..15] the second.
void IdentifierOf(const std::string& vendor, const std::string& renderer, uint8_t out[16]) {
  uint64_t h[2] = {1469598103934665603ull, 1099511628211ull * 31};
  const std::string text[2] = {vendor + "\n" + renderer, renderer + "\n" + vendor};
  for (int k = 0; k < 2; ++k) {
    for (unsigned char c : text[k]) {
      h[k] ^= c;
      h[k] *= 1099511628211ull;
    }
    for (int i = 0; i < 8; ++i) out[k * 8 + i] = uint8_t(h[k] >> (8 * i));
  }
}

// The text is passed as an argument to "%s", never used as the format, so percent signs in it are
// copied literally.
void CopyText(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

void VersionNumbersOf(const std::string& version, uint16_t out[4]) {
  int numbers[4] = {};
  int found = 0;
  const char* s = version.c_str();
  // Each run of digits counts as one number wherever it stands, and any other character is
  // skipped. So "4.5" gives 4 and then 5, and a fifth number is never read.
  while (*s && found < 4) {
    if (*s >= '0' && *s <= '9') {
      char* end = nullptr;
      numbers[found++] = int(std::strtol(s, &end, 10));
      s = end;
    } else {
      ++s;
    }
  }
  // Values above 65535 wrap when stored as uint16_t.
  for (int i = 0; i < 4; ++i) out[i] = uint16_t(numbers[i]);
}

bool ProbeProperties(const gl::Device& device, bool videoStarted, bool* known, gl::AdapterProperties* properties,
                     const char* failure) {
  // A live device always wins and refreshes the cached properties. Without one, an earlier result
  // stands; a probe is tried only after the display layer started. A failed probe leaves *known
  // false, so the next call probes again.
  if (device.Exists()) {
    *properties = device.Properties();
    *known = true;
    return true;
  }
  if (*known) return true;
  if (!videoStarted) return false;
  std::string error;
  if (!gl::ProbeAdapter(properties, &error)) {
    Log("%s (%s)\n", failure, error.c_str());
    return false;
  }
  *known = true;
  return true;
}

void FillCommonCaps(DeviceCaps* caps, const gl::AdapterProperties& p) {
  // Software adapters report no hardware transform and lighting, and the stage count is capped at
  // 8.
  caps->transformAndLighting = p.software ? 0 : 2;
  caps->textureStages = p.textureUnits < 8 ? p.textureUnits : 8;
  caps->textureFormats = TEXFMT_ARGB8888 | TEXFMT_RGB565 | TEXFMT_ARGB1555 | TEXFMT_ARGB4444;
  caps->blendModes = 0xFF;
  caps->stageOperations = 0x2000 | 0x10 | 0x20 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
  if (p.modulateAdd) caps->stageOperations |= 0x40;
  caps->cullModes = 1 | 2 | 4;
  caps->fillModes = 3;
  caps->zModes = 15;
  caps->compareFunctions = 1 | 2 | 4 | 8 | 16;
  caps->fixed = 64;
}

}  // namespace glstate
