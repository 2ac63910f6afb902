/*
 * Loads a sprite map into a temporary pixel buffer taken from the object's own memory block, then
 * scans it row by row for magenta corner pixels. In Scan, the cursor c names the table slot the
 * next corner belongs to. A slot's first corner gives its top-left and its second gives its
 * bottom-right. The constructor allocates the table before Read, so if that allocation fails
 * rects_ stays null and no rectangle is found.
 */
#include "tools/TgaTools.h"

#include <new>

#include "core/Log.h"
#include "render/picture/PictureInfo.h"
#include "render/picture/TgaPicture.h"

namespace {

constexpr int32_t kBlockSize = 0x500000;
// This is room for kMaxSide × kMaxSide pixels of 4 bytes each (1024 × 1024 × 4 bytes).
constexpr size_t kPixelBytes = 0x400000;

// The alpha byte is ignored.
bool IsCorner(uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0xFF00FFu; }

}  // namespace

TgaTools::TgaTools(const char* fileName) : block_(MEMBLOCK_MANAGED, kBlockSize, "TgaTools Memory Block") {
  void* table = block_.Alloc(sizeof(SpriteRect) * kMaxRects);
  if (!table) {
    Log("TgaTools: no memory for the sprite table\n");
    return;
  }
  rects_ = static_cast<SpriteRect*>(table);
  // Every slot starts neither started nor finished, which MarkCorner and Done depend on.
  for (int32_t i = 0; i < kMaxRects; ++i) new (&rects_[i]) SpriteRect();
  Read(fileName);
}

TgaTools::~TgaTools() { block_.Free(rects_); }

void TgaTools::Read(const char* fileName) {
  auto* pixels = static_cast<uint32_t*>(block_.Alloc(kPixelBytes));
  if (!pixels) {
    Log("TgaTools: no memory for the picture %s\n", fileName ? fileName : "");
    return;
  }
  TgaPicture picture;
  PictureInfo info;
  if (!fileName || !picture.Load(fileName, 0, pixels, kPixelBytes / 4, &info, nullptr)) {
    Log("TgaTools: the sprite map %s cannot be read\n", fileName ? fileName : "");
  } else if (info.width > kMaxSide || info.height > kMaxSide) {
    Log("TgaTools: the sprite map %s is larger than %d x %d\n", fileName, kMaxSide, kMaxSide);
  } else {
    Scan(pixels, info.width, info.height);
  }
  block_.Free(pixels);
}

void TgaTools::MarkCorner(int32_t c, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Corners past the last rectangle of the table have none to mark.
  if (c < 0 || c >= kMaxRects) return;
  SpriteRect& rect = rects_[c];
  if (!rect.started) {
    rect.started = 1;
    // The top-left corner is the pixel's own edge.
    rect.left = static_cast<float>(x) / static_cast<float>(width);
    rect.top = static_cast<float>(y) / static_cast<float>(height);
  } else if (!rect.finished) {
    rect.finished = 1;
    // The bottom-right corner is the far edge of the pixel. At width 256, corners at x = 0 and x =
    // 63 give left 0 and right 64 / 256 = 0.25.
    rect.right = static_cast<float>(x + 1) / static_cast<float>(width);
    rect.bottom = static_cast<float>(y + 1) / static_cast<float>(height);
  }
}

int32_t TgaTools::SkipDone(int32_t c) const {
  while (Done(c)) ++c;
  return c;
}

void TgaTools::Scan(const uint32_t* pixels, int32_t width, int32_t height) {
  int32_t c = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (IsCorner(TgaPicture::GetPixel(pixels, x, y, width, height))) {
        MarkCorner(c, x, y, width, height);
        // After a corner, the cursor moves to the next slot that is not finished.
        if (c < kMaxRects) c = SkipDone(c + 1);
      }
      // Past the left edge of the next open rectangle, its corners come
      // next in this row.
      if (Started(c + 1) && static_cast<float>(x) / static_cast<float>(width) >= rects_[c + 1].left) ++c;
    }
    // Each row starts again from the first unfinished slot.
    c = SkipDone(0);
  }
  spriteCount_ = c;
}
