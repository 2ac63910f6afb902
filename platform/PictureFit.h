#pragma once
// Where a picture of one size goes in an area of another: as large as the
// area allows with the picture's aspect kept, centred, the rest of the area
// left as bars. The OpenGL device presents its back buffer this way, and
// the window layer maps the pointer through the same rectangle, so what the
// player points at is what the game sees under the pointer.
#include <algorithm>
#include <cstdint>

namespace platform {

struct FitRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The picture's rectangle in the area (from the area's top-left corner);
// the whole area when either size is empty.
inline FitRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight) {
  FitRect r{0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return r;
  const int64_t wide = int64_t(areaWidth) * pictureHeight;
  const int64_t tall = int64_t(areaHeight) * pictureWidth;
  if (wide > tall) {
    // Bars left and right.
    r.width = static_cast<int32_t>((tall + pictureHeight / 2) / pictureHeight);
    r.x = (areaWidth - r.width) / 2;
  } else if (wide < tall) {
    // Bars above and below.
    r.height = static_cast<int32_t>((wide + pictureWidth / 2) / pictureWidth);
    r.y = (areaHeight - r.height) / 2;
  }
  return r;
}

// A point of the area as a point of the picture, held to the picture.
inline void AreaToPicture(const FitRect& r, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y) {
  if (r.width <= 0 || r.height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return;
  const int64_t px = (int64_t(*x - r.x) * pictureWidth) / r.width;
  const int64_t py = (int64_t(*y - r.y) * pictureHeight) / r.height;
  *x = static_cast<int32_t>(std::clamp<int64_t>(px, 0, pictureWidth - 1));
  *y = static_cast<int32_t>(std::clamp<int64_t>(py, 0, pictureHeight - 1));
}

// A point of the picture as the point of the area that shows it (the
// middle of the area's pixels that show that picture pixel).
inline void PictureToArea(const FitRect& r, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return;
  *x = r.x + static_cast<int32_t>((int64_t(*x) * r.width + r.width / 2) / pictureWidth);
  *y = r.y + static_cast<int32_t>((int64_t(*y) * r.height + r.height / 2) / pictureHeight);
}

}  // namespace platform
