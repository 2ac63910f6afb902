#pragma once
// The displays of this machine as the OpenGL renderer sees them, on SDL's
// video layer: starting and stopping video for the renderer, the display
// count, their modes and current format, hidden windows for contexts that
// show nothing, and the properties of a context made for a probe.
//
// The video driver: SDL_VIDEODRIVER, when set, decides; a machine without a
// display (no DISPLAY and no WAYLAND_DISPLAY) uses SDL's "offscreen" driver,
// whose contexts run on Mesa through EGL with no X server.
#include <string>
#include <vector>

#include "platform/gl/GlTypes.h"

namespace gl {

// Starts are counted; true when video runs. Error tells why it does not.
bool StartVideo(std::string* error = nullptr);
void StopVideo();

int32_t DisplayCount();
std::vector<DisplayMode> DisplayModes(int32_t display);
// The display's current mode (bytes per pixel 0 when unknown); false when
// the display cannot be read.
bool CurrentDisplayMode(int32_t display, DisplayMode* mode);

// A hidden window that can carry a context (an SDL_Window); null with the
// reason in error on failure. withContextSupport false makes a window on
// which no context can be made.
void* CreateHiddenWindow(int32_t width, int32_t height, bool withContextSupport = true,
                         std::string* error = nullptr);
void DestroyWindow(void* window);

// Makes a context on a hidden window, reads what it offers and drops it.
// False with the reason when no context can be made.
bool ProbeAdapter(AdapterProperties* properties, std::string* error);

}  // namespace gl
