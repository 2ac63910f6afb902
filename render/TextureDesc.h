#pragma once
// A texture request: the picture files it is made of, how the device texture
// is to be made, and what the renderer made. Load, reload, pixel read and
// release commands carry it, and so do the render-to-texture commands.
#include <cstdint>

// Pixel format codes of a texture.
enum TextureFormat : int32_t {
  TEXFMT_ARGB8888 = 1,
  TEXFMT_RGB565 = 4,
  TEXFMT_ARGB1555 = 8,
  TEXFMT_ARGB4444 = 16,
  TEXFMT_DXT1 = 2048,
  TEXFMT_DXT1_ALT = 4096,
  TEXFMT_DXT5 = 8192,
};

// Texture flags.
constexpr uint32_t TEXFLAG_BUILD_MIPS = 0x1;
// Set by the loader when several names make a plain texture: its mip levels
// come from the further names.
constexpr uint32_t TEXFLAG_MIPS_FROM_NAMES = 0x2;
constexpr uint32_t TEXFLAG_CUBE = 0x200;
constexpr uint32_t TEXFLAG_NO_MIRROR = 0x100000;
constexpr uint32_t TEXFLAG_SYSTEM_MEMORY = 0x200000;
constexpr uint32_t TEXFLAG_RENDER_TARGET = 0x800000;
constexpr uint32_t TEXFLAG_DITHER = 0x2000000;
// Bits 16-18: the number of top mip levels dropped (0 to 7).
constexpr int TEXFLAG_MIP_SKIP_SHIFT = 16;
constexpr uint32_t TEXFLAG_MIP_SKIP_MASK = 0x70000;

constexpr int kTextureLayerCount = 6;

struct TextureDesc {
  int32_t format = TEXFMT_ARGB8888;  // texture creation writes what it made
  uint32_t flags = 0;
  int32_t deviceWidth = 0;
  int32_t deviceHeight = 0;
  int32_t pictureWidth = 0;   // of the picture file, before any mip skip
  int32_t pictureHeight = 0;
  int32_t slot = -1;          // renderer texture table index; -1 = none
  int32_t spare = 0;          // cleared when the texture is released
  int32_t mipCount = 0;
  // The staging pixels of the last load (0xAARRGGBB, bottom row first); they
  // belong to the renderer and stay valid until its next texture load.
  uint32_t* pixels = nullptr;
  int32_t layerCount = 0;
  // Points at the first name slot (normally names below); null = no picture.
  const char** nameList = nullptr;
  // The layers of a blended texture, or the six faces of a cube texture.
  const char* names[kTextureLayerCount] = {};
  // One {hue in degrees, saturation, lightness offset} per name; a hue of
  // -1.0 leaves the picture's colours alone.
  float colourize[kTextureLayerCount][3] = {{-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f},
                                            {-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f},
                                            {-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}};

  // Back to the start values above.
  void Init() { *this = TextureDesc(); }
  // Copies count names (at most six) into the record and points its name
  // list at them; a count of 0 leaves the record naming no picture.
  void SetNames(const char* const* list, int count);
  int MipSkip() const { return static_cast<int>((flags & TEXFLAG_MIP_SKIP_MASK) >> TEXFLAG_MIP_SKIP_SHIFT); }
  void SetMipSkip(int skip);
  bool NamesPicture() const { return nameList != nullptr; }
};
