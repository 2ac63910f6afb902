/*
 * Turns the dialog template's unit coordinates into pixels with a rounding MulDiv, both for the
 * client area and for the four buttons.
 */
#include "launcher/LauncherLayout.h"

#include <cstdint>

namespace {

constexpr int32_t kDialogWidthUnits = 300;
constexpr int32_t kDialogHeightUnits = 199;
constexpr int32_t kButtonWidthUnits = 137;
constexpr int32_t kButtonHeightUnits = 20;

struct ButtonPlace {
  int32_t id;
  int32_t x;
  int32_t y;
};

// The buttons' places in the dialog template.
constexpr ButtonPlace kButtons[] = {
    {kControlPlay, 145, 39},
    {kControlOptions, 145, 65},
    {kControlInstall, 146, 13},
    {kControlQuit, 145, 110},
};

}  // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits so that it cannot overflow, and rounding works on magnitudes:
  // 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3.
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -static_cast<int64_t>(c) : c);
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int32_t>(result);
}

PixelRect MapDialogRect(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  // Each edge is scaled on its own, x by 6 / 4 and y by 13 / 8, so rounding never accumulates:
  // Play at (145, 39, 137, 20) maps to 218, 63, 423, 96.
  return {MulDiv(x, kDialogBaseUnitX, 4), MulDiv(y, kDialogBaseUnitY, 8), MulDiv(x + cx, kDialogBaseUnitX, 4),
          MulDiv(y + cy, kDialogBaseUnitY, 8)};
}

PixelRect DialogClientRect() { return MapDialogRect(0, 0, kDialogWidthUnits, kDialogHeightUnits); }

PixelRect ButtonRect(int32_t controlId) {
  for (const ButtonPlace& b : kButtons) {
    if (b.id == controlId) return MapDialogRect(b.x, b.y, kButtonWidthUnits, kButtonHeightUnits);
  }
  // Any other control id gets a rectangle of zero size, which contains no point.
  return {};
}
