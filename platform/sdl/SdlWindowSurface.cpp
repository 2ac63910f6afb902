/*
 * Paints windows from pixels held in memory. A caller's ARGB picture is wrapped as an SDL surface,
 * copied into the window's surface, and the window is updated. The same surface can be read back
 * as ARGB. Each function finds the SDL window from the SdlWindow's id, and does nothing or returns
 * false when the window does not exist.
 */
#include "platform/sdl/SdlWindowSurface.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

SDL_Window* WindowOf(const SdlWindow& window) {
  // Looks up by id rather than trusting the handle, giving null once the window is destroyed.
  return window.Exists() ? SDL_GetWindowFromID(window.Id()) : nullptr;
}

// The window's surface in plain memory: SDL would otherwise put a GPU
// texture behind it (an OpenGL context for a picture painted in software).
// An SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
SDL_Surface* SurfaceOf(SDL_Window* w) {
  // Set at default priority just before each surface request, so an SDL_FRAMEBUFFER_ACCELERATION
  // environment value overrides it.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  return SDL_GetWindowSurface(w);
}

}  // namespace

bool PresentWindowPixels(const SdlWindow& window, const uint32_t* pixels, int32_t width, int32_t height) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  SDL_Surface* target = SurfaceOf(w);
  if (target == nullptr) return false;
  // The surface uses the caller's memory in place; the pitch width * 4 means rows must be tightly
  // packed.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) return false;
  // With no blending, alpha is copied as is instead of mixing with what the surface held.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  // Null rectangles copy the whole picture to the top-left corner, clipped to the surface.
  const bool copied = SDL_BlitSurface(source, nullptr, target, nullptr) == 0;
  SDL_FreeSurface(source);
  return copied && SDL_UpdateWindowSurface(w) == 0;
}

bool ReadWindowPixels(const SdlWindow& window, std::vector<uint32_t>* out, int32_t* width, int32_t* height) {
  SDL_Window* w = WindowOf(window);
  if (w == nullptr) return false;
  SDL_Surface* surface = SurfaceOf(w);
  if (surface == nullptr) return false;
  // The buffer is sized and zeroed before locking, so on failure it can still hold zeros.
  out->assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h), 0);
  if (SDL_LockSurface(surface) != 0) return false;
  const int rc = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                   SDL_PIXELFORMAT_ARGB8888, out->data(), surface->w * 4);
  SDL_UnlockSurface(surface);
  // On failure width and height are left as they were.
  if (rc != 0) return false;
  *width = surface->w;
  *height = surface->h;
  return true;
}

void SetWindowBordered(const SdlWindow& window, bool bordered) {
  if (SDL_Window* w = WindowOf(window)) SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
}

void CenterWindowOnScreen(const SdlWindow& window) {
  if (SDL_Window* w = WindowOf(window)) SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace platform
