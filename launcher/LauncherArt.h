#pragma once
// The launcher's pictures, drawn by code: the background (picture 131,
// stretched over the whole client area) and the button faces by picture id:
// 150 normal, 151 under the pointer, 149 disabled for the three upper
// buttons; 157 normal and 156 under the pointer for Quit. A button is its
// face with its caption in white, in the caption font, centred on one line.
#include <cstdint>

#include "launcher/PixelCanvas.h"

enum LauncherBitmap : int32_t {
  kBitmapBackground = 131,
  kBitmapDisabled = 149,
  kBitmapNormal = 150,
  kBitmapHover = 151,
  kBitmapQuitHover = 156,
  kBitmapQuitNormal = 157,
};

constexpr uint32_t kCaptionColour = 0xFFFFFFFFu;

void PaintBackground(PixelCanvas& canvas, const PixelRect& client);
// An unknown picture id paints the normal face.
void PaintButtonFace(PixelCanvas& canvas, const PixelRect& rect, int32_t bitmapId);
void PaintButton(PixelCanvas& canvas, const PixelRect& rect, int32_t bitmapId, const char* caption);
