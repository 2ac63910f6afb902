#pragma once
// Drawing a window with pixels made in memory, for windows that are painted
// by the program itself rather than by a renderer: the picture is copied
// into the window's surface and shown. Also the small window settings such
// windows need (no frame, centred on the screen) and reading the surface
// back (tests).
#include <cstdint>
#include <vector>

#include "platform/sdl/SdlWindow.h"

namespace platform {

// Copies a picture of 0xAARRGGBB pixels, rows from the top, to the window's
// top-left corner and shows it. False when the window has no surface.
bool PresentWindowPixels(const SdlWindow& window, const uint32_t* pixels, int32_t width, int32_t height);
// What the window's surface holds now, as 0xAARRGGBB pixels, rows from the top.
bool ReadWindowPixels(const SdlWindow& window, std::vector<uint32_t>* out, int32_t* width, int32_t* height);
// With or without the frame and title bar.
void SetWindowBordered(const SdlWindow& window, bool bordered);
void CenterWindowOnScreen(const SdlWindow& window);

}  // namespace platform
