#pragma once
// Starting and stopping SDL's video and event subsystems for the windows of
// this process. Starts are counted: the first starts SDL, the last stop ends
// it.
//
// The video driver: SDL_VIDEODRIVER, when set, decides. Otherwise a machine
// without a display (no DISPLAY and no WAYLAND_DISPLAY) uses SDL's
// "offscreen" driver, and when that is missing its "dummy" driver, so the
// game runs headless in tests and CI with no screen and no X server.

#include <cstdint>

namespace platform {

// True when the video subsystem runs (it may have been running already).
// On failure VideoStartError tells why, driver by driver.
bool StartVideo();
const char* VideoStartError();
void StopVideo();
bool VideoStarted();
// The name of the driver in use ("x11", "wayland", "offscreen", "dummy"), or
// "" when video is not started.
const char* VideoDriverName();

// The desktop size of a display (its current mode); false when video is
// not started or there is no such display.
bool DesktopSize(int32_t display, int32_t* width, int32_t* height);

// The signal (SIGINT or SIGTERM) that asked the process to end while video
// ran, 0 when none came. SDL turns such a signal into its quit event, which
// the windows get as a close; a caller that must tell a signal from a
// player's close box asks here.
int QuitSignal();
// A function the signal handler calls with the signal's number once it has
// noted it (null for none): the quit event waits for the windows' next
// turn, which a script that does not return never gives them. It runs
// inside the handler, so it must be safe there.
void SetQuitSignalHook(void (*hook)(int signal));

// Keeps every shared library loaded so far in memory until the process ends.
// Called once an OpenGL device exists: SDL unloads the OpenGL and driver
// libraries when the last window goes or video stops, and a driver unloaded
// in mid-process leaves what it allocated pointed at by nothing (leak
// checkers then report it as lost by unknown code); kept loaded, a driver
// loaded again finds itself as it was.
void KeepLoadedLibraries();

}  // namespace platform
