#pragma once
// A picture in memory that the launcher paints its dialog into: 32-bit
// 0xAARRGGBB pixels, rows from the top, as the window shows them. Every
// drawing call clips to the picture.
#include <cstdint>
#include <vector>

struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const PixelRect&) const = default;
};

class PixelCanvas {
public:
  PixelCanvas(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const uint32_t* Pixels() const { return pixels_.data(); }
  // 0 outside the picture.
  uint32_t At(int32_t x, int32_t y) const;

  void Put(int32_t x, int32_t y, uint32_t argb);
  void Fill(uint32_t argb);
  void FillRect(const PixelRect& r, uint32_t argb);
  // Rows blend from top (first row) to bottom (last row), channel by channel.
  void FillVerticalGradient(const PixelRect& r, uint32_t top, uint32_t bottom);
  // A one-pixel outline just inside the rectangle.
  void FrameRect(const PixelRect& r, uint32_t argb);

private:
  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> pixels_;
};

// Channel-wise mix of two colours, t from 0 (a) to 256 (b).
uint32_t BlendArgb(uint32_t a, uint32_t b, int32_t t);
