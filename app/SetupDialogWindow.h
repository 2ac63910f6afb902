#pragma once
// The setup dialog's window: a framed window captioned "Zandrel Setup",
// centred on the screen, that shows the dialog's picture and hands it the
// pointer, keys and close box, and the modal loop that runs it until it
// ends. With no display the window is made by SDL's offscreen driver.
#include <cstdint>

#include "app/SetupDialog.h"
#include "launcher/PixelCanvas.h"
#include "platform/sdl/SdlWindow.h"

// What bounds a modal run: after maxTurns turns of the message loop or
// maxSeconds, when set, the dialog ends as with its close box (scripted and
// headless runs).
struct SetupDialogLimit {
  int32_t maxTurns = 0;
  double maxSeconds = 0.0;
};

class SetupDialogWindow {
public:
  explicit SetupDialogWindow(SetupDialog& dialog);
  ~SetupDialogWindow();
  SetupDialogWindow(const SetupDialogWindow&) = delete;
  SetupDialogWindow& operator=(const SetupDialogWindow&) = delete;

  // Starts video, runs the dialog's start, makes and shows the window with
  // the dialog's picture. False (logged) when there is no window.
  bool Create();
  // Handles the waiting messages (waiting up to waitMs for the first one)
  // and shows what changed. False once the dialog has ended.
  bool RunTurn(int32_t waitMs);
  void Destroy();
  // Create, turns until the dialog ends (or the limit), Destroy. False when
  // the window could not be made.
  bool RunModal(const SetupDialogLimit& limit);

  platform::SdlWindow& Window() { return window_; }
  const PixelCanvas& Canvas() const { return canvas_; }

private:
  friend int64_t SetupDialogProc(platform::SdlWindow* window, const platform::WindowMessage& message,
                                 void* userData);
  int64_t HandleMessage(const platform::WindowMessage& message);
  void Present();

  SetupDialog& dialog_;
  PixelCanvas canvas_;
  platform::SdlWindow window_;
  bool videoStarted_ = false;
  bool toldNoSurface_ = false;
};

// The window procedure of the setup dialog's window.
int64_t SetupDialogProc(platform::SdlWindow* window, const platform::WindowMessage& message, void* userData);
