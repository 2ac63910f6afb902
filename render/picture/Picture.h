#pragma once
// The renderer's picture file reader and writer. TgaPicture is the one
// implementation.
//
// Pixels in memory are 32-bit 0xAARRGGBB words, rows in file order (bottom
// row first), with no gap between rows. The open kind of a file name is that
// of the file layer: 0 the name as given, 1 relative to the start directory.
#include <cstddef>
#include <cstdint>

struct PictureInfo;

// Save formats.
constexpr int32_t PICSAVE_32BIT = 0;
constexpr int32_t PICSAVE_16BIT = 2;  // pixels are 16-bit 5-6-5 words

class Picture {
public:
  virtual ~Picture() = default;
  // Fills the file's bit depth, sizes and exponents. False when neither the
  // file nor the fallback picture could be read.
  virtual bool ReadHeader(const char* name, int openKind, PictureInfo* info) = 0;
  // Reads a picture into pixels, which hold capacity words. See TgaPicture.
  virtual bool Load(const char* name, int openKind, uint32_t* pixels, size_t capacity,
                    PictureInfo* info, int32_t* mipLevel) = 0;
  virtual bool SaveBottomUp(const char* name, int openKind, const void* pixels, int32_t width,
                            int32_t height, int32_t format) = 0;
  virtual bool SaveTopDown(const char* name, int openKind, const void* pixels, int32_t width,
                           int32_t height, int32_t format) {
    return false;
  }
  virtual int32_t GetFormat(const char* name, int openKind) = 0;
  virtual int32_t IsAlphaBinary(const char* name, int openKind) = 0;
};
