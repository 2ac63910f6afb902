#pragma once
// The launcher program: one window without a frame, centred on the screen,
// showing the launcher's dialog, and its message loop until the dialog
// closes (Quit, Escape, the window's close, SIGINT or SIGTERM, or a game
// that started). With no display the window is made by SDL's offscreen
// driver.
#include <cstdint>
#include <memory>

#include "launcher/LauncherSettings.h"
#include "launcher/PixelCanvas.h"
#include "launcher/ZDAutorunDlg.h"
#include "platform/sdl/SdlWindow.h"

class ProgramStarter;

class ZDAutorunApp {
public:
  ZDAutorunApp(const LauncherSettings& settings, ProgramStarter& starter);
  ~ZDAutorunApp();
  ZDAutorunApp(const ZDAutorunApp&) = delete;
  ZDAutorunApp& operator=(const ZDAutorunApp&) = delete;

  // Runs the dialog until it closes; maxTurns > 0 also ends it after that
  // many turns of the message loop. 0 when the dialog ran, 1 when the
  // window could not be made (logged).
  int InitInstance(int32_t maxTurns = 0);

  // The steps of InitInstance, for callers that drive the loop themselves.
  bool Create();
  // Handles the waiting messages (waiting up to waitMs for the first one)
  // and shows what changed. False once the dialog has closed.
  bool RunTurn(int32_t waitMs);
  void Destroy();

  ZDAutorunDlg& Dialog() { return dialog_; }
  platform::SdlWindow& Window() { return window_; }
  const PixelCanvas& Canvas() const { return canvas_; }

private:
  static int64_t WindowProc(platform::SdlWindow* window, const platform::WindowMessage& message, void* userData);
  int64_t HandleMessage(const platform::WindowMessage& message);
  void Present();

  ZDAutorunDlg dialog_;
  PixelCanvas canvas_;
  platform::SdlWindow window_;
  bool videoStarted_ = false;
  bool toldNoSurface_ = false;
};
