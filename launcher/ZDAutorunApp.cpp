/*
 * Runs the launcher window on SDL. Create starts video, initialises the dialog, makes a
 * borderless, centred window and shows the first picture. RunTurn then waits for messages and
 * dispatches them through WindowProc to HandleMessage, which turns them into dialog calls, and it
 * presents the canvas only when the dialog redrew something. Destroy tears this down again, and
 * InitInstance runs the three in order. The canvas, sized to the dialog's client area, is the one
 * picture that both painting and presenting use.
 */
#include "launcher/ZDAutorunApp.h"

#include "core/Log.h"
#include "launcher/LauncherLayout.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindowSurface.h"

namespace {

constexpr uint64_t kVirtualKeyEscape = 0x1B;
constexpr const char* kWindowTitle = "ZDAutorun";

}  // namespace

// The canvas is 450 x 323 pixels, the client area of the 300 x 199 unit dialog.
ZDAutorunApp::ZDAutorunApp(const LauncherSettings& settings, ProgramStarter& starter)
    : dialog_(settings, starter), canvas_(DialogClientRect().Width(), DialogClientRect().Height()) {}

ZDAutorunApp::~ZDAutorunApp() { Destroy(); }

bool ZDAutorunApp::Create() {
  if (!platform::StartVideo()) {
    Log("ZDAutorun: no video: %s\n", platform::VideoStartError());
    return false;
  }
  videoStarted_ = true;
  // The dialog is initialised before the window exists, so no window message can reach it earlier.
  dialog_.OnInitDialog();
  const PixelRect client = DialogClientRect();
  if (!window_.Create(kWindowTitle, 0, 0, client.Width(), client.Height(), &ZDAutorunApp::WindowProc, this)) {
    Log("ZDAutorun: no window: %s\n", window_.Error());
    return false;
  }
  platform::SetWindowBordered(window_, false);
  platform::CenterWindowOnScreen(window_);
  window_.Show();
  window_.Focus();
  dialog_.OnPaint(canvas_);
  Present();
  return true;
}

bool ZDAutorunApp::RunTurn(int32_t waitMs) {
  if (dialog_.IsClosed()) return false;
  platform::WaitWindowMessage(waitMs);
  platform::WindowMessage message;
  while (!dialog_.IsClosed() && platform::PeekWindowMessage(message)) platform::DispatchWindowMessage(message);
  if (dialog_.IsClosed()) return false;
  // Only a dialog that drew something is presented, so an idle turn copies nothing to the window.
  if (dialog_.DrawChanged(canvas_)) Present();
  return true;
}

void ZDAutorunApp::Destroy() {
  window_.Destroy();
  // Video is stopped only if Create started it, after queued messages are flushed; clearing the
  // flag means a second call leaves video alone.
  if (videoStarted_) {
    platform::FlushWindowMessages();
    platform::StopVideo();
    videoStarted_ = false;
  }
}

int ZDAutorunApp::InitInstance(int32_t maxTurns) {
  if (!Create()) {
    Destroy();
    return 1;
  }
  // An unbounded run sleeps until a message comes; a bounded one wakes at
  // least every 100 ms so that it ends on time.
  const int32_t waitMs = maxTurns > 0 ? 100 : -1;
  // A maxTurns of 0 or less loops until RunTurn reports the dialog closed; a bounded run that ends
  // early also returns 0.
  for (int32_t turn = 0; maxTurns <= 0 || turn < maxTurns; ++turn) {
    if (!RunTurn(waitMs)) break;
  }
  Destroy();
  return 0;
}

void ZDAutorunApp::Present() {
  // A driver without window surfaces shows nothing; the dialog still works.
  if (!platform::PresentWindowPixels(window_, canvas_.Pixels(), canvas_.Width(), canvas_.Height()) && !toldNoSurface_) {
    Log("ZDAutorun: the window cannot show the dialog's pictures\n");
    toldNoSurface_ = true;
  }
}

int64_t ZDAutorunApp::WindowProc(platform::SdlWindow* window, const platform::WindowMessage& message,
                                 void* userData) {
  if (message.message == platform::WM_CREATE) {
    // The creation message carries in lparam the pointer given to window_.Create, here this app,
    // and it becomes the window's user data. Later calls receive it as userData; until it is set,
    // messages are ignored.
    window->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(message.lparam)));
    return 0;
  }
  if (userData == nullptr) return 0;
  return static_cast<ZDAutorunApp*>(userData)->HandleMessage(message);
}

int64_t ZDAutorunApp::HandleMessage(const platform::WindowMessage& m) {
  // The coordinates are the signed 16-bit halves of lparam, so a pointer to the left of or above
  // the window gives negative values.
  const int32_t x = platform::SignedLowWord(m.lparam);
  const int32_t y = platform::SignedHighWord(m.lparam);
  switch (m.message) {
    case platform::WM_MOUSEMOVE: dialog_.OnMouseMove(x, y); return 0;
    case platform::WM_LBUTTONDOWN:
    // A double click counts as a press.
    case platform::WM_LBUTTONDBLCLK: dialog_.OnLButtonDown(x, y); return 0;
    case platform::WM_LBUTTONUP: dialog_.OnLButtonUp(x, y); return 0;
    case platform::WM_KEYDOWN:
      if (m.wparam == kVirtualKeyEscape) dialog_.OnCancel();
      return 0;
    case platform::WM_CLOSE: dialog_.OnQuit(); return 0;
    // Painting only marks the dialog; the drawing happens in RunTurn through DrawChanged.
    case platform::WM_PAINT: dialog_.Invalidate(); return 0;
    default: return 0;
  }
}
