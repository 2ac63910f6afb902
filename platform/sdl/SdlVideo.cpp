#include "platform/sdl/SdlVideo.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int g_starts = 0;
char g_error[512] = {};

volatile std::sig_atomic_t g_quitSignal = 0;
std::atomic<void (*)(int)> g_quitHook{nullptr};
struct sigaction g_sdlHandlers[2];

// Notes which signal asked the process to end, then lets SDL's own handler
// turn it into its quit event as before.
void NoteQuitSignal(int signal) {
  g_quitSignal = signal;
  if (void (*hook)(int) = g_quitHook.load(std::memory_order_acquire)) hook(signal);
  const struct sigaction& sdl = g_sdlHandlers[signal == SIGINT ? 0 : 1];
  if ((sdl.sa_flags & SA_SIGINFO) == 0 && sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN &&
      sdl.sa_handler != nullptr)
    sdl.sa_handler(signal);
}

// Placed over the handlers SDL installed (only where SDL has one: a signal
// the process ignores or leaves to its default stays so).
void WatchQuitSignals() {
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    if (sigaction(signals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN ||
        current.sa_handler == &NoteQuitSignal)
      continue;
    g_sdlHandlers[i] = current;
    struct sigaction mine {};
    mine.sa_handler = &NoteQuitSignal;
    sigemptyset(&mine.sa_mask);
    sigaction(signals[i], &mine, nullptr);
  }
}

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
  WatchQuitSignals();
  ++g_starts;
  return true;
}

int QuitSignal() { return g_quitSignal; }

void SetQuitSignalHook(void (*hook)(int signal)) { g_quitHook.store(hook, std::memory_order_release); }

bool DesktopSize(int32_t display, int32_t* width, int32_t* height) {
  if (g_starts <= 0 || display < 0 || display >= SDL_GetNumVideoDisplays()) return false;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
  *width = mode.w;
  *height = mode.h;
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
