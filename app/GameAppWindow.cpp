// The main window and its procedure.
#include "app/AppState.h"
#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "gui/GuiManager.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

using platform::WindowMessage;

// The window "Zandrel": a frameless window of the screen mode's size at the
// configured place, made hidden (start-up shows it once everything is
// ready), able to take an OpenGL context. It has no cursor of its own: the
// game draws its pointer, so the system's is hidden as soon as the window
// is there, not only at the first mouse message (a window that opens under
// a still pointer would show both).
platform::SdlWindow* GameApp::CreateMainWindow(void* instanceHandle, void* previousInstance, int showCommand) {
  if (!videoStarted_) {
    if (!platform::StartVideo()) {
      Log("GameZD: no video: %s\n", platform::VideoStartError());
      return nullptr;
    }
    videoStarted_ = true;
    Log("GameZD: video driver %s\n", platform::VideoDriverName());
  }
  video->ComputeWindowSize();
  // Full screen is the whole desktop as it is (no change of the display's
  // mode): the window takes the desktop's size from the start, and the game's
  // picture is scaled into it.
  int32_t x = video->windowX;
  int32_t y = video->windowY;
  int32_t width = video->outerWidth;
  int32_t height = video->outerHeight;
  if (video->fullScreen != 0 && platform::DesktopSize(video->adapter, &width, &height)) {
    x = 0;
    y = 0;
  }
  platform::SdlWindow* made = NewInBlock<platform::SdlWindow>(block);
  if (made == nullptr) return nullptr;
  // The renderer's OpenGL device draws into this window.
  if (!made->Create(kTitle, x, y, width, height, &GameApp::WindowProcedure, this, platform::SdlWindow::kOpenGL)) {
    Log("GameZD: the main window could not be created: %s\n", made->Error());
    DeleteInBlock(block, made);
    return nullptr;
  }
  // The game draws and points in its mode's size, whatever size the window
  // ends up with (a full screen of another size, a window manager's choice):
  // shown scaled with its aspect kept, the pointer mapped both ways.
  made->SetLogicalSize(video->width, video->height);
  platform::ShowSystemPointer(false);
  // The OpenGL libraries that the window loaded stay to the process's end.
  platform::KeepLoadedLibraries();
  return made;
}

// The procedure every message of the main window reaches: WM_CREATE keeps
// the application as the window's user data; from then on each message goes
// to the application's WndProc, and while none is kept (after the shutdown
// has detached it) to the default processing, which does nothing here.
int64_t GameApp::WindowProcedure(platform::SdlWindow* window, const WindowMessage& message, void* userData) {
  if (message.message == platform::WM_CREATE) {
    userData = reinterpret_cast<void*>(static_cast<intptr_t>(message.lparam));
    window->SetUserData(userData);
  }
  if (userData == nullptr) return 0;
  return static_cast<GameApp*>(userData)->WndProc(window, message);
}

int64_t GameApp::WndProc(platform::SdlWindow*, const WindowMessage& message) {
  switch (message.message) {
    case platform::WM_ACTIVATE: {
      const uint32_t how = static_cast<uint32_t>(platform::LowWord(message.wparam));
      inactive = how == platform::WA_ACTIVE || how == platform::WA_CLICKACTIVE ? 0 : 1;
      return 0;
    }
    case platform::WM_ENTERMENULOOP:
    case platform::WM_EXITMENULOOP:
      return 0;
    case platform::WM_CLOSE:
      // The window stays: the loop ends and the shutdown runs.
      quitAsked_ = true;
      if (appState != nullptr) appState->QueueQuit();
      return 0;
    default:
      // The GUI manager gets every other message (as GUI events for the
      // scripts' root component); before it exists the result is 0.
      return gui != nullptr
                 ? gui->HandleWindowMessage(message.message, message.wparam, message.lparam)
                 : 0;
  }
}
