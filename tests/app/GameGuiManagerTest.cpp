// The game's GUI manager on the main window: the GUI's display chain drawn
// over the menu engine's head chain in every frame, the screen and scale
// from the viewport and the client area, the system cursor moved by the
// scripts, and the keys read from SDL's keyboard state.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/GameBuild.h"
#include "app/GameGuiManager.h"
#include "display/MenuEngine.h"
#include "gui/GuiObject.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/WindowMessage.h"
#include "render/GraphicCommand.h"
#include "render/RecordingGraphic.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::GameFolder;

MultiApiGraphic* MakeRecording(MemoryBlock& block) { return NewInBlock<RecordingGraphic>(block); }

class GameGuiManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_FALSE(folder_.path.empty());
    SKIP_WITHOUT_OPENGL();
    folder_.WriteScript(apptest::EntryScript());
    ASSERT_TRUE(folder_.CopySampleSettings());
  }

  GameFolder folder_;
};

// The position of the first line equal to text from `from` on; calls.size() when absent.
size_t Find(const std::vector<std::string>& calls, const std::string& text, size_t from = 0) {
  auto it = std::find(calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end(), text);
  return static_cast<size_t>(it - calls.begin());
}

TEST_F(GameGuiManagerTest, EveryFrameDrawsTheGuiTreeAfterTheHeadChain) {
  // The root's chain: a wire-frame fill, a state the head chain never sets.
  int32_t wireFrame = 2;
  GraphicCommand fill{GC_SetFillMode, &wireFrame, nullptr};
  GameApp app;
  app.SetRendererMaker(&MakeRecording);
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  auto* r = static_cast<RecordingGraphic*>(app.renderer);

  // No root yet: the frame runs the head chain alone.
  r->ClearCalls();
  app.MenuFrame(1);
  EXPECT_EQ(Find(r->Calls(), "SetFillMode 2"), r->Calls().size());

  GuiObject* root = CreateGuiComponent<GuiObject>(*app.gui);
  ASSERT_NE(root, nullptr);
  app.gui->SetRootComponent(root);
  root->DisplayRecord()->op = GC_Call;
  root->DisplayRecord()->data = &fill;
  struct Case {
    const char* name;
    void (GameApp::*frame)(int32_t);
  };
  for (const Case& c : {Case{"menu", &GameApp::MenuFrame}, Case{"race", &GameApp::RaceFrame}}) {
    SCOPED_TRACE(c.name);
    r->ClearCalls();
    (app.*c.frame)(1);
    const std::vector<std::string> calls = r->Calls();
    const size_t begin = Find(calls, "BeginFrame");
    size_t projection = begin;
    for (size_t i = begin; i < calls.size(); ++i)
      if (calls[i].rfind("SetProjection ", 0) == 0) projection = i;
    const size_t gui = Find(calls, "SetFillMode 2", begin);
    const size_t end = Find(calls, "EndFrame", begin);
    ASSERT_LT(begin, calls.size());
    ASSERT_LT(gui, calls.size());
    EXPECT_GT(projection, begin);
    EXPECT_LT(projection, gui) << "the GUI runs after the head chain's 2D view";
    EXPECT_LT(gui, end);
    // The renderer sends a state only when it changes: back to solid for the next frame.
    int32_t solid = 3;
    r->Command(GC_SetFillMode, &solid);
  }
}

TEST_F(GameGuiManagerTest, TheScreenIsTheViewportScaledToTheClientAreaAndTheCursorMovesThere) {
  GameApp app;
  app.SetRendererMaker(&MakeRecording);
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  auto* gui = dynamic_cast<GameGuiManager*>(app.gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->Engine(), app.menuEngine);
  EXPECT_EQ(gui->Window(), app.window);
  // Window input reaches a GUI with a root only.
  gui->SetRootComponent(CreateGuiComponent<GuiObject>(*gui));
  float rect[4];
  gui->GetScreenRect(rect);
  EXPECT_EQ(rect[2], float(app.menuEngine->GetViewportWidth()));
  EXPECT_EQ(rect[3], float(app.menuEngine->GetViewportHeight()));

  struct Case {
    int32_t clientWidth, clientHeight;
    int32_t x, y;              // screen units asked for
    int32_t clientX, clientY;  // where the cursor lands
  };
  // The sample's 800 x 600 screen.
  const Case cases[] = {
      {800, 600, 320, 240, 320, 240},
      {400, 300, 320, 240, 160, 120},
      {1600, 1200, 333, 3, 666, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    platform::SdlWindow window;
    ASSERT_TRUE(window.Create("client", 0, 0, c.clientWidth, c.clientHeight, nullptr, nullptr));
    window.Show();
    gui->AttachDisplay(app.menuEngine, &window);
    EXPECT_FLOAT_EQ(gui->ScaleX(), 800.0f / float(c.clientWidth));
    EXPECT_FLOAT_EQ(gui->ScaleY(), 600.0f / float(c.clientHeight));
    platform::WindowMessage m;
    while (platform::PeekWindowMessage(m)) {
    }
    gui->SetCursorPos(c.x, c.y);
    int32_t movedX = -1, movedY = -1;
    while (platform::PeekWindowMessage(m)) {
      // Without a window holding the mouse focus (headless) the move names no window.
      if (m.message != platform::WM_MOUSEMOVE || (m.window != 0 && m.window != window.Id())) continue;
      movedX = int16_t(m.lparam & 0xFFFF);
      movedY = int16_t((m.lparam >> 16) & 0xFFFF);
      gui->HandleWindowMessage(m.message, m.wparam, m.lparam);
    }
    EXPECT_EQ(movedX, c.clientX);
    EXPECT_EQ(movedY, c.clientY);
    // The GUI's mouse is back in screen units.
    EXPECT_NEAR(gui->MouseX(), c.x, 1);
    EXPECT_NEAR(gui->MouseY(), c.y, 1);
    gui->AttachDisplay(app.menuEngine, app.window);
  }

  // No window: the screen is the viewport and the cursor stays where it is.
  gui->AttachDisplay(app.menuEngine, nullptr);
  EXPECT_FLOAT_EQ(gui->ScaleX(), 1.0f);
  gui->GetScreenRect(rect);
  EXPECT_EQ(rect[2], 800.0f);
  gui->SetCursorPos(5, 5);
  platform::WindowMessage m;
  bool moved = false;
  while (platform::PeekWindowMessage(m)) moved = moved || m.message == platform::WM_MOUSEMOVE;
  EXPECT_FALSE(moved);
}

// The pointer over the game's window is the game's own: the system's is
// hidden once the window is made, before any mouse message comes (a window
// that opens under a still pointer shows one arrow); WM_SETCURSOR (sent on
// every mouse move) hides it again, and the device's show-cursor operation
// it then sends does not bring it back, on either build's device.
TEST_F(GameGuiManagerTest, OverTheWindowOnlyTheGamesOwnPointerShows) {
  // Video kept started across the runs, so that the pointer's state set
  // here is the one the window's start meets.
  ASSERT_TRUE(platform::StartVideo()) << platform::VideoStartError();
  for (const GameBuildKind kind : {GameBuildKind::kGame, GameBuildKind::kDirectX7}) {
    SCOPED_TRACE(GetGameBuild(kind).programName);
    platform::ShowSystemPointer(true);
    ASSERT_TRUE(platform::SystemPointerShown());
    GameApp app;
    app.SetRendererMaker(GetGameBuild(kind).makeRenderer);
    ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_FALSE(platform::SystemPointerShown()) << "the system pointer shows over a window no mouse has crossed";
    app.gui->SetRootComponent(CreateGuiComponent<GuiObject>(*app.gui));
    platform::ShowSystemPointer(true);
    ASSERT_TRUE(platform::SystemPointerShown());
    EXPECT_EQ(app.gui->HandleWindowMessage(platform::WM_SETCURSOR, 0,
                                           platform::MakeLParam(1, platform::WM_MOUSEMOVE)),
              1);
    EXPECT_FALSE(platform::SystemPointerShown());
    app.renderer->Command(GC_ShowCursor);
    EXPECT_FALSE(platform::SystemPointerShown());
    // A second move keeps it hidden.
    app.gui->HandleWindowMessage(platform::WM_SETCURSOR, 0, platform::MakeLParam(1, platform::WM_MOUSEMOVE));
    EXPECT_FALSE(platform::SystemPointerShown());
  }
  platform::ShowSystemPointer(true);
  platform::StopVideo();
}

TEST(SdlInputTest, KeysAreDownByTheirVirtualNumberInAKeyboardState) {
  ASSERT_TRUE(platform::StartVideo()) << platform::VideoStartError();
  struct Case {
    std::vector<SDL_Scancode> down;
    uint32_t buttons;
    uint32_t key;
    bool expected;
  };
  const Case cases[] = {
      {{SDL_SCANCODE_A}, 0, 'A', true},
      {{SDL_SCANCODE_A}, 0, 'B', false},
      {{SDL_SCANCODE_LSHIFT}, 0, platform::VK_SHIFT, true},
      {{SDL_SCANCODE_RSHIFT}, 0, platform::VK_SHIFT, true},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_3}, 0, platform::VK_LEFT, true},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_3}, 0, '3', true},
      {{SDL_SCANCODE_RETURN}, 0, platform::VK_RETURN, true},
      {{}, 0, platform::VK_RETURN, false},
      {{}, platform::kMouseLeft, platform::VK_LBUTTON, true},
      {{}, platform::kMouseLeft, platform::VK_RBUTTON, false},
      {{}, platform::kMouseRight, platform::VK_RBUTTON, true},
      {{}, platform::kMouseMiddle, platform::VK_MBUTTON, true},
      // Key number 0 is no key, even with unknown keys down.
      {{SDL_SCANCODE_UNKNOWN}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    for (SDL_Scancode s : c.down) state[s] = 1;
    EXPECT_EQ(platform::IsVirtualKeyDownIn(c.key, state.data(), int32_t(state.size()), c.buttons), c.expected);
  }
  EXPECT_FALSE(platform::IsVirtualKeyDownIn('A', nullptr, 0, 0));
  platform::StopVideo();
}

TEST(SdlInputTest, NothingIsDownOnAHeadlessMachine) {
  apptest::UseHeadlessDrivers();
  ASSERT_TRUE(platform::StartVideo()) << platform::VideoStartError();
  GameGuiManager gui;
  for (int32_t key : {int32_t('A'), int32_t(platform::VK_SHIFT), int32_t(platform::VK_LBUTTON), 0, -5})
    EXPECT_EQ(gui.GetKeyState(key), 0) << key;
  platform::StopVideo();
}

}  // namespace
