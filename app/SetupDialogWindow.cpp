/*
 * Shows a SetupDialog in a window and runs it modally. The canvas is sized once to the dialog's
 * client rect. Create starts video, initialises the dialog, makes the window, and presents a first
 * picture. The window procedure routes each message to HandleMessage, which forwards input to the
 * dialog and only marks it for repaint. RunTurn then drains messages and repaints when the dialog
 * asks. RunModal loops turns until the dialog ends or its limit closes it, then calls Destroy. The
 * videoStarted_ flag ensures video is stopped once, even though the destructor calls Destroy
 * again.
 */
#include "app/SetupDialogWindow.h"

#include <cstring>

#include "core/Log.h"
#include "platform/Clock.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindowSurface.h"

namespace {

// A bounded run wakes at least this often so that it ends on time.
constexpr int32_t kBoundedWaitMs = 20;

}  // namespace

SetupDialogWindow::SetupDialogWindow(SetupDialog& dialog)
    : dialog_(dialog), canvas_(SetupClientRect().Width(), SetupClientRect().Height()) {}

SetupDialogWindow::~SetupDialogWindow() { Destroy(); }

bool SetupDialogWindow::Create() {
  if (!platform::StartVideo()) {
    Log("Setup: no video: %s\n", platform::VideoStartError());
    return false;
  }
  videoStarted_ = true;
  dialog_.InitDialog();
  const PixelRect client = SetupClientRect();
  // The window is passed as the creation parameter; SetupDialogProc stores it so later messages
  // reach HandleMessage.
  if (!window_.Create(kSetupCaption, 0, 0, client.Width(), client.Height(), &SetupDialogProc, this)) {
    Log("Setup: no window: %s\n", window_.Error());
    return false;
  }
  platform::CenterWindowOnScreen(window_);
  window_.Show();
  window_.Focus();
  // The first picture is painted and shown before any message is handled, and Painted follows
  // every Paint.
  dialog_.Paint(canvas_);
  dialog_.Painted();
  Present();
  return true;
}

bool SetupDialogWindow::RunTurn(int32_t waitMs) {
  if (dialog_.Ended()) return false;
  platform::WaitWindowMessage(waitMs);
  platform::WindowMessage message;
  while (!dialog_.Ended() && platform::PeekWindowMessage(message)) platform::DispatchWindowMessage(message);
  if (dialog_.Ended()) return false;
  // Paint messages only invalidate the dialog, so all drawing happens here, once per turn at most.
  if (dialog_.NeedsPaint()) {
    dialog_.Paint(canvas_);
    dialog_.Painted();
    Present();
  }
  return true;
}

void SetupDialogWindow::Destroy() {
  window_.Destroy();
  if (videoStarted_) {
    platform::FlushWindowMessages();
    platform::StopVideo();
    videoStarted_ = false;
  }
}

bool SetupDialogWindow::RunModal(const SetupDialogLimit& limit) {
  if (!Create()) {
    Destroy();
    return false;
  }
  // A limit of zero or less means no limit of that kind.
  const bool bounded = limit.maxTurns > 0 || limit.maxSeconds > 0.0;
  // With no display (the offscreen or dummy driver) nobody can answer the
  // dialog: an unbounded run would wait for ever, so it closes at once with
  // the choices it filled in, as a run's limit closes it.
  const char* driver = platform::VideoDriverName();
  if (!bounded && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    Log("Setup: no display to answer the setup dialog; it closes with the choices it made\n");
    dialog_.Close();
    Destroy();
    return true;
  }
  const uint32_t start = platform::Milliseconds();
  for (int32_t turn = 0;; ++turn) {
    if (bounded) {
      const double elapsed = (platform::Milliseconds() - start) * 0.001;
      // The limit is checked before each turn, so maxTurns 3 allows turns 0, 1 and 2 and closes at
      // turn 3. The dialog can still end earlier by itself.
      if ((limit.maxTurns > 0 && turn >= limit.maxTurns) || (limit.maxSeconds > 0.0 && elapsed >= limit.maxSeconds)) {
        Log("Setup: the run's limit closes the setup dialog\n");
        dialog_.Close();
        break;
      }
    }
    // An unbounded run passes -1 as the wait.
    if (!RunTurn(bounded ? kBoundedWaitMs : -1)) break;
  }
  Destroy();
  return true;
}

void SetupDialogWindow::Present() {
  // A driver without window surfaces shows nothing; the dialog still works.
  if (!platform::PresentWindowPixels(window_, canvas_.Pixels(), canvas_.Width(), canvas_.Height()) && !toldNoSurface_) {
    Log("Setup: the window cannot show the dialog's picture\n");
    toldNoSurface_ = true;
  }
}

int64_t SetupDialogProc(platform::SdlWindow* window, const platform::WindowMessage& message, void* userData) {
  if (message.message == platform::WM_CREATE) {
    // Messages before WM_CREATE get a null userData and are ignored below.
    window->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(message.lparam)));
    return 0;
  }
  if (userData == nullptr) return 0;
  return static_cast<SetupDialogWindow*>(userData)->HandleMessage(message);
}

int64_t SetupDialogWindow::HandleMessage(const platform::WindowMessage& m) {
  // The coordinates are decoded for every message but used only by the mouse cases.
  const int32_t x = platform::SignedLowWord(m.lparam);
  const int32_t y = platform::SignedHighWord(m.lparam);
  switch (m.message) {
    case platform::WM_MOUSEMOVE: dialog_.MouseMove(x, y); return 0;
    case platform::WM_LBUTTONDOWN:
    // A double click counts as one more press.
    case platform::WM_LBUTTONDBLCLK: dialog_.MouseDown(x, y); return 0;
    case platform::WM_LBUTTONUP: dialog_.MouseUp(x, y); return 0;
    case platform::WM_MOUSEWHEEL:
      // The signed wheel delta becomes whole notches; a delta of minus two kWheelDelta gives -2,
      // and partial notches truncate toward zero.
      dialog_.Wheel(static_cast<int16_t>(platform::HighWord(m.wparam)) / platform::kWheelDelta);
      return 0;
    case platform::WM_KEYDOWN: dialog_.KeyDown(static_cast<uint32_t>(m.wparam)); return 0;
    case platform::WM_CLOSE:
      // SIGINT and SIGTERM reach the windows as a close too; they end the
      // program, the close box starts the game.
      if (platform::QuitSignal() != 0) {
        Log("Setup: signal %d ends the program\n", platform::QuitSignal());
        dialog_.Abandon();
      } else {
        dialog_.Close();
      }
      // Only the close message returns 1; every other message returns 0.
      return 1;
    case platform::WM_PAINT: dialog_.Invalidate(); return 0;
    default: return 0;
  }
}
