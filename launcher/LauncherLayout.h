#pragma once
// The launcher dialog's layout: its size and its four buttons, given in
// dialog units and turned into pixels as the dialog's font ("MS Sans Serif"
// 8, base units 6 x 13 pixels) scales them. The dialog is 300 x 199 units
// (450 x 323 pixels, the size of its background picture); every button is
// 137 x 20 units.
#include <cstdint>

#include "launcher/PixelCanvas.h"

enum LauncherControl : int32_t {
  kControlPlay = 1001,
  kControlOptions = 1002,
  kControlInstall = 1003,
  kControlQuit = 1004,
};

constexpr int32_t kDialogBaseUnitX = 6;
constexpr int32_t kDialogBaseUnitY = 13;

// a * b / c rounded to the nearest, halves away from zero; -1 when c is 0
// or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// The pixel rectangle of a rectangle in dialog units.
PixelRect MapDialogRect(int32_t x, int32_t y, int32_t cx, int32_t cy);
// The dialog's client area, from 0, 0.
PixelRect DialogClientRect();
// The button of a control; an empty rectangle for any other id.
PixelRect ButtonRect(int32_t controlId);
