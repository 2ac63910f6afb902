#include "platform/sdl/SdlVideo.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int g_starts = 0;
char g_error[512] = {};

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

bool TryDriver(const char* driver) {
  if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
  const char* name = driver;
  if (name == nullptr) name = std::getenv("SDL_VIDEODRIVER");
  if (name == nullptr || name[0] == '\0') name = "(default)";
  const size_t used = std::strlen(g_error);
  std::snprintf(g_error + used, sizeof g_error - used, "%s%s: %s", used > 0 ? "; " : "", name,
                SDL_GetError());
  return false;
}

}  // namespace

bool StartVideo() {
  if (g_starts > 0) {
    ++g_starts;
    return true;
  }
  // SDL turns SIGINT and SIGTERM into a quit event, which the windows get as
  // a close: the game then shuts down in order instead of dying mid-save.
  g_error[0] = '\0';
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  bool started;
  if (chosen != nullptr && chosen[0] != '\0')
    started = TryDriver(nullptr);
  else if (HasDisplay())
    started = TryDriver(nullptr);
  else
    started = TryDriver("offscreen") || TryDriver("dummy");
  if (!started) return false;
  ++g_starts;
  return true;
}

void StopVideo() {
  if (g_starts <= 0) return;
  if (--g_starts > 0) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  SDL_Quit();
}

bool VideoStarted() { return g_starts > 0; }

const char* VideoStartError() { return g_error; }

const char* VideoDriverName() {
  if (g_starts <= 0) return "";
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "";
}

void KeepLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        // A second reference that is never given back, taken only on what is
        // loaded already.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace platform
