#pragma once
// TGA pictures: loading with the search for pre-made mip levels, packed
// ("btz") variants and the "null.tga" fallback, saving, header queries, and
// the pixel operations that textures go through (halving, format conversion,
// layer blending, colourising).
//
// Load searches, for wall.tga with pre-made level 1 asked: wall_mip_1.btz,
// wall_mip_1.tga, wall.btz, wall.tga, then "null.tga" in the start
// directory. A file that is missing is passed over silently; a file that is
// there but cannot be read (truncated, an unsupported depth, larger than the
// buffer) is passed over with a log line, so the search ends on the fallback
// picture as for a missing file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MemoryBlock.h"
#include "render/picture/Picture.h"
#include "render/picture/PictureInfo.h"

struct TgaHeader;

class TgaPicture : public Picture {
public:
  static constexpr const char* kFallbackName = "null.tga";

  TgaPicture();
  ~TgaPicture() override;

  bool ReadHeader(const char* name, int openKind, PictureInfo* info) override;
  // Reads the picture into pixels (capacity words). When mipLevel points at a
  // level above 0, the pre-made level file is looked for first and, when it
  // is found, the level is set to 0. With info, the picture is then halved
  // info->halvings times (while both sides exceed 4; each time after an edge
  // copy unless info->noEdgeCopy), colourised when info->hue is not -1.0,
  // converted to info->targetFormat (16-bit targets are packed into the
  // start of the buffer, two bytes a pixel), and info receives the sizes.
  // False, with pixels and info untouched, when no candidate could be read.
  bool Load(const char* name, int openKind, uint32_t* pixels, size_t capacity, PictureInfo* info,
            int32_t* mipLevel) override;
  // Write the file through a temporary file renamed over the target. Format
  // 0: 32-bit words; format 2: 16-bit 5-6-5 words written as 1-5-5-5. Another
  // format leaves an empty file and returns false.
  bool SaveBottomUp(const char* name, int openKind, const void* pixels, int32_t width,
                    int32_t height, int32_t format) override;
  bool SaveTopDown(const char* name, int openKind, const void* pixels, int32_t width,
                   int32_t height, int32_t format) override;
  // By the named file's bit depth: 32 -> 0, 24 -> 1, 16 -> 2, 8 -> 3, else
  // (or no readable header) 4.
  int32_t GetFormat(const char* name, int openKind) override;
  // 1 when the file cannot be opened or is a 32-bit picture whose every
  // alpha is 0 or 255; 0 otherwise.
  int32_t IsAlphaBinary(const char* name, int openKind) override;

  MemoryBlock* Block() { return &block_; }

  // What a load does after reading a picture of fileWidth x fileHeight into
  // pixels: the halvings, colourising and conversion that info asks for, and
  // the sizes info receives.
  static void FinishLoad(uint32_t* pixels, int32_t fileWidth, int32_t fileHeight,
                         int32_t bitDepth, PictureInfo& info);

  // Pixel operations on 32-bit words, in place.
  static uint32_t Average(uint32_t a, uint32_t b) {
    return ((a >> 1) & 0x7E7E7E7Eu) + ((b >> 1) & 0x7E7E7E7Eu);
  }
  // Pixel i of the result = average of pixels 2i and 2i+1, for
  // width x height / 2 pixels.
  static void HalveWidth(uint32_t* pixels, int32_t width, int32_t height);
  // Row i of the result = average of rows 2i and 2i+1.
  static void HalveHeight(uint32_t* pixels, int32_t width, int32_t height);
  // When both sides exceed 2: the second row and column take the first's
  // values, the second-to-last row and column the last's.
  static void CopyEdges(uint32_t* pixels, int32_t width, int32_t height);
  // Each pixel whose layer alpha A is not 0: every colour channel =
  // pixel x (255 - A) / 256 + layer x A / 256 (each term rounded down);
  // the pixel's alpha stays.
  static void BlendOver(const uint32_t* layer, uint32_t* pixels, size_t count);
  // The word (x, y) from the top-left corner of a bottom-up picture; 0 outside.
  static uint32_t GetPixel(const uint32_t* pixels, int32_t x, int32_t y, int32_t width,
                           int32_t height);
  // Keep the top bits of each channel, packing 16-bit words into the start
  // of the buffer.
  static void ToARGB4444(uint32_t* pixels, size_t count);
  static void ToARGB1555(uint32_t* pixels, size_t count);
  static void ToRGB565(uint32_t* pixels, size_t count);
  static uint16_t RGB565ToRGB555(uint16_t v) {
    return static_cast<uint16_t>(((v >> 1) & 0x7FE0) + (v & 0x1F));
  }
  // Hue in degrees, lightness and saturation 0..1 -> 0xFFRRGGBB.
  static uint32_t HLSToRGB(float hue, float lightness, float saturation);
  // Lightness = offset + blue / 255 - 0.5 per pixel, coloured with the
  // info's hue and saturation; alpha stays.
  static void Colourize(uint32_t* pixels, size_t count, const PictureInfo& info);

private:
  enum class Found { kRead, kMissing, kDamaged };
  Found LoadPlain(const std::string& path, uint32_t* pixels, size_t capacity, TgaHeader& header);
  Found LoadPacked(const std::string& path, uint32_t* pixels, size_t capacity, TgaHeader& header);
  bool ReadHeaderOf(const std::string& path, TgaHeader& header);
  bool Save(const char* name, int openKind, const void* pixels, int32_t width, int32_t height,
            int32_t format, bool topDown);

  MemoryBlock block_;
};
