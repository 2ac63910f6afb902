#pragma once
// A top-level window on SDL with a window procedure. Every message for the
// window (SdlEventPump::DispatchWindowMessage) goes to its procedure together
// with the window's user data; the procedure gets WM_CREATE first, during
// Create, with the creation parameter in lparam, and usually keeps it as the
// user data from then on.
//
// The window is made hidden and appears with Show. Video must be started
// (StartVideo) for as long as windows exist.
#include <cstdint>

#include "platform/sdl/WindowMessage.h"

namespace platform {

class SdlWindow;

// Returns the message's result; 0 when it is not handled.
using WindowProcedure = int64_t (*)(SdlWindow* window, const WindowMessage& message, void* userData);

class SdlWindow {
public:
  SdlWindow() = default;
  // Destroys the window when it still exists.
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Creation options: kOpenGL makes a window that an OpenGL context can
  // draw into (the renderer's device needs it).
  static constexpr uint32_t kOpenGL = 1;

  // Makes the window with its title, position and client size. False (with
  // Error telling why) when SDL refuses or the window already exists.
  bool Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, WindowProcedure procedure,
              void* createParam, uint32_t options = 0);
  void Destroy();
  bool Exists() const { return handle_ != nullptr; }

  void Show();
  // Raises the window and gives it the keyboard focus.
  void Focus();
  bool IsShown() const;

  uint32_t Id() const { return id_; }
  // The SDL_Window itself, null while there is none: what the renderer's
  // device is made on.
  void* NativeHandle() const { return handle_; }
  // The client size: the logical size when one is set.
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  // The size the program draws and points in, whatever size the window
  // really has (a full screen, a window manager's choice): the picture is
  // shown at the largest size that fits with its aspect kept, and pointer
  // positions are mapped between the two both ways. 0 x 0 leaves the window
  // as it is.
  void SetLogicalSize(int32_t width, int32_t height);
  bool HasLogicalSize() const { return logicalWidth_ > 0 && logicalHeight_ > 0; }
  // A point of the real window as a point of the logical client area, and
  // back; both unchanged without a logical size.
  void WindowToLogical(int32_t* x, int32_t* y) const;
  void LogicalToWindow(int32_t* x, int32_t* y) const;
  // The window's client origin on the screen.
  void ClientOrigin(int32_t* x, int32_t* y) const;

  void SetUserData(void* data) { userData_ = data; }
  void* UserData() const { return userData_; }

  // Hands the message to the procedure; 0 without one.
  int64_t Deliver(const WindowMessage& message);

  // The window with that id, null when none.
  static SdlWindow* FromId(uint32_t id);
  // Live windows, for messages meant for every window.
  static int32_t Count();
  static SdlWindow* At(int32_t i);

  const char* Error() const { return error_; }

private:
  void* handle_ = nullptr;  // SDL_Window
  uint32_t id_ = 0;
  WindowProcedure procedure_ = nullptr;
  void* userData_ = nullptr;
  int32_t logicalWidth_ = 0;
  int32_t logicalHeight_ = 0;
  char error_[256] = {};
};

}  // namespace platform
