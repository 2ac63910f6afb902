/*
 * Stores the picture as one row-major vector and builds every drawing call on Put, which drops
 * pixels outside the picture. FillRect clips its loops first, and the gradient and the frame are
 * made of FillRect strips.
 */
#include "launcher/PixelCanvas.h"

#include <algorithm>

// Negative sizes become 0, which gives an empty picture; every pixel starts as 0xFF000000.
PixelCanvas::PixelCanvas(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF000000u) {}

uint32_t PixelCanvas::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // The index is y * width + x, computed in size_t after the bounds check.
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void PixelCanvas::Put(int32_t x, int32_t y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = argb;
}

void PixelCanvas::Fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

void PixelCanvas::FillRect(const PixelRect& r, uint32_t argb) {
  const int32_t left = std::max(r.left, 0);
  const int32_t right = std::min(r.right, width_);
  for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height_); ++y) {
    for (int32_t x = left; x < right; ++x) Put(x, y, argb);
  }
}

void PixelCanvas::FillVerticalGradient(const PixelRect& r, uint32_t top, uint32_t bottom) {
  const int32_t rows = r.Height();
  if (rows <= 0) return;
  for (int32_t i = 0; i < rows; ++i) {
    // t runs from 0 on the first row to 256 on the last, so 5 rows give 0, 64, 128, 192, 256; a
    // single row takes the top colour.
    const int32_t t = rows > 1 ? i * 256 / (rows - 1) : 0;
    FillRect({r.left, r.top + i, r.right, r.top + i + 1}, BlendArgb(top, bottom, t));
  }
}

void PixelCanvas::FrameRect(const PixelRect& r, uint32_t argb) {
  // A rectangle with no width or no height draws nothing; any other gets four 1-pixel strips, with
  // the corners drawn twice.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  FillRect({r.left, r.top, r.right, r.top + 1}, argb);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, argb);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, argb);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, argb);
}

uint32_t BlendArgb(uint32_t a, uint32_t b, int32_t t) {
  t = std::clamp(t, 0, 256);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
    // Alpha blends like the colour channels, and with t clamped to 0..256 each channel stays in
    // 0..255. Division truncates toward zero: 0 to 255 at t = 128 gives 127, while 255 to 0 gives
    // 128.
    const int32_t c = ca + (cb - ca) * t / 256;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}
