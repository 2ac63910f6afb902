#pragma once
// A sprite map: a TGA picture whose sprite rectangles are marked by magenta
// corner pixels (low 24 bits 0xFF00FF, any alpha), the top-left and the
// bottom-right corner of each. Reading one gives the rectangles in texture
// coordinates (0..1 from the picture's top-left corner), in the order their
// top-left corners are met scanning rows from the top and each row from the
// left.
#include <cstdint>

#include "core/MemoryBlock.h"

struct SpriteRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  int32_t started = 0;
  int32_t finished = 0;
};

class TgaTools {
public:
  static constexpr int32_t kMaxRects = 512;
  static constexpr int32_t kMaxSide = 1024;

  // Reads the rectangles of the sprite map fileName (the picture search of
  // the TGA loader: a packed variant first, "null.tga" last). A picture that
  // cannot be read, or wider or higher than 1024 pixels, gives no
  // rectangle (log line).
  explicit TgaTools(const char* fileName);
  ~TgaTools();
  TgaTools(const TgaTools&) = delete;
  TgaTools& operator=(const TgaTools&) = delete;

  // The finished rectangles before the first one left open.
  int32_t SpriteCount() const { return spriteCount_; }
  const SpriteRect* Sprite(int32_t i) const { return i >= 0 && i < spriteCount_ ? &rects_[i] : nullptr; }
  // Every table entry, finished or not (0..kMaxRects-1), or null.
  const SpriteRect* Rect(int32_t i) const { return rects_ && i >= 0 && i < kMaxRects ? &rects_[i] : nullptr; }

private:
  // Finds the rectangles of a bottom-up picture (rows in TGA file order).
  void Scan(const uint32_t* pixels, int32_t width, int32_t height);
  bool Started(int32_t i) const { return i >= 0 && i < kMaxRects && rects_[i].started; }
  bool Done(int32_t i) const { return Started(i) && rects_[i].finished; }
  void MarkCorner(int32_t c, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t SkipDone(int32_t c) const;
  void Read(const char* fileName);

  MemoryBlock block_;
  int32_t spriteCount_ = 0;
  SpriteRect* rects_ = nullptr;
};
