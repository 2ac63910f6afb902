/*
 * Wraps an SDL window with a message procedure and keeps every created window in one process-wide
 * list. Create adds the window before delivering WM_CREATE, and Destroy removes it before the SDL
 * window goes, so FromId, Count and At see only live windows. An optional logical size replaces
 * the real client size for callers. Points are converted both ways through FitPicture's fitted
 * rectangle, which is recomputed from the window's current size on each call.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/PictureFit.h"
#include "platform/sdl/SdlVideo.h"

namespace platform {
namespace {

// A function-local static, built on first use, so it exists before any window registers itself.
std::vector<SdlWindow*>& Windows() {
  static std::vector<SdlWindow*> windows;
  return windows;
}

SDL_Window* Native(void* handle) { return static_cast<SDL_Window*>(handle); }

}  // namespace

SdlWindow::~SdlWindow() { Destroy(); }

bool SdlWindow::Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                       WindowProcedure procedure, void* createParam, uint32_t options) {
  // Cleared on every call, so Error describes only the latest Create.
  error_[0] = '\0';
  if (handle_ != nullptr) {
    std::snprintf(error_, sizeof error_, "the window exists already");
    return false;
  }
  if (!VideoStarted()) {
    std::snprintf(error_, sizeof error_, "video is not started");
    return false;
  }
  if (width <= 0 || height <= 0) {
    std::snprintf(error_, sizeof error_, "no window of %d x %d", width, height);
    return false;
  }
  // The window is always created hidden; Show makes it visible.
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if ((options & kOpenGL) != 0) flags |= SDL_WINDOW_OPENGL;
  SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, flags);
  if (window == nullptr) {
    std::snprintf(error_, sizeof error_, "%s", SDL_GetError());
    return false;
  }
  // All of this is set, and the window registered, before WM_CREATE goes out, so the procedure can
  // already use FromId and SetUserData. userData_ starts null, and it is what the procedure
  // receives with WM_CREATE.
  handle_ = window;
  id_ = SDL_GetWindowID(window);
  procedure_ = procedure;
  userData_ = nullptr;
  Windows().push_back(this);
  WindowMessage create;
  create.window = id_;
  create.message = WM_CREATE;
  create.lparam = reinterpret_cast<intptr_t>(createParam);
  // Create succeeds whatever the procedure returns for WM_CREATE.
  Deliver(create);
  return true;
}

void SdlWindow::Destroy() {
  if (handle_ == nullptr) return;
  auto& windows = Windows();
  // Removed from the list first, so a lookup by id never finds a window whose SDL window is gone.
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  SDL_DestroyWindow(Native(handle_));
  handle_ = nullptr;
  id_ = 0;
  procedure_ = nullptr;
  userData_ = nullptr;
}

void SdlWindow::Show() {
  if (handle_ != nullptr) SDL_ShowWindow(Native(handle_));
}

void SdlWindow::Focus() {
  if (handle_ == nullptr) return;
  SDL_RaiseWindow(Native(handle_));
  // Drivers without a window manager (offscreen, dummy) refuse; the window
  // then simply stays as it is.
  SDL_SetWindowInputFocus(Native(handle_));
}

bool SdlWindow::IsShown() const {
  return handle_ != nullptr && (SDL_GetWindowFlags(Native(handle_)) & SDL_WINDOW_SHOWN) != 0;
}

// Without a logical size or a window this is 0.
int32_t SdlWindow::ClientWidth() const {
  if (HasLogicalSize()) return logicalWidth_;
  int w = 0;
  if (handle_ != nullptr) SDL_GetWindowSize(Native(handle_), &w, nullptr);
  return w;
}

int32_t SdlWindow::ClientHeight() const {
  if (HasLogicalSize()) return logicalHeight_;
  int h = 0;
  if (handle_ != nullptr) SDL_GetWindowSize(Native(handle_), nullptr, &h);
  return h;
}

void SdlWindow::SetLogicalSize(int32_t width, int32_t height) {
  // Either dimension at or below zero clears both: (640, 0) gives 0 x 0, which means no logical
  // size.
  logicalWidth_ = width > 0 && height > 0 ? width : 0;
  logicalHeight_ = width > 0 && height > 0 ? height : 0;
}

namespace {

// Reads the window's real size on each call, so the mapping follows resizes. Without a handle,
// FitPicture gets a 0 x 0 area.
FitRect LogicalRect(void* handle, int32_t width, int32_t height) {
  int w = 0;
  int h = 0;
  if (handle != nullptr) SDL_GetWindowSize(static_cast<SDL_Window*>(handle), &w, &h);
  return FitPicture(width, height, w, h);
}

}  // namespace

void SdlWindow::WindowToLogical(int32_t* x, int32_t* y) const {
  if (!HasLogicalSize() || handle_ == nullptr) return;
  AreaToPicture(LogicalRect(handle_, logicalWidth_, logicalHeight_), logicalWidth_, logicalHeight_, x, y);
}

void SdlWindow::LogicalToWindow(int32_t* x, int32_t* y) const {
  if (!HasLogicalSize() || handle_ == nullptr) return;
  PictureToArea(LogicalRect(handle_, logicalWidth_, logicalHeight_), logicalWidth_, logicalHeight_, x, y);
}

// Gives 0, 0 without a window; either pointer may be null.
void SdlWindow::ClientOrigin(int32_t* x, int32_t* y) const {
  int wx = 0;
  int wy = 0;
  if (handle_ != nullptr) SDL_GetWindowPosition(Native(handle_), &wx, &wy);
  if (x != nullptr) *x = wx;
  if (y != nullptr) *y = wy;
}

int64_t SdlWindow::Deliver(const WindowMessage& message) {
  if (procedure_ == nullptr) return 0;
  return procedure_(this, message, userData_);
}

// A linear search over the live windows; ids come from SDL_GetWindowID at creation.
SdlWindow* SdlWindow::FromId(uint32_t id) {
  for (SdlWindow* w : Windows())
    if (w->id_ == id) return w;
  return nullptr;
}

int32_t SdlWindow::Count() { return static_cast<int32_t>(Windows().size()); }

SdlWindow* SdlWindow::At(int32_t i) {
  auto& windows = Windows();
  // An out-of-range index gives null rather than failing.
  return i >= 0 && i < static_cast<int32_t>(windows.size()) ? windows[static_cast<size_t>(i)] : nullptr;
}

}  // namespace platform
