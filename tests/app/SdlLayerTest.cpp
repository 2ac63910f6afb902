// The window layer on SDL's offscreen driver: windows and their procedure,
// SDL's events turned into window messages, keys and typed text.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace platform;

// The fixture owns one of these and passes its address as the window's creation parameter, so the
// procedure can find it through the window's user data.
struct Received {
  std::vector<WindowMessage> messages;
  void* createParam = nullptr;
};

// Window procedure for every test. On WM_CREATE it stores the creation parameter from lparam as
// the window's user data and copies it into createParam, which lets a test check that the
// parameter made it through. Other messages are recorded only while user data is set, and recorded
// ones answer 7.
int64_t Record(SdlWindow* window, const WindowMessage& m, void* userData) {
  if (m.message == WM_CREATE) {
    window->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(m.lparam)));
    static_cast<Received*>(window->UserData())->createParam = window->UserData();
    return 0;
  }
  // Without user data nothing is recorded and the answer is 0, which is what DispatchWindowMessage
  // returns once the test clears the user data.
  if (userData == nullptr) return 0;
  static_cast<Received*>(userData)->messages.push_back(m);
  return 7;
}

class SdlLayerTest : public ::testing::Test {
protected:
  // Headless drivers are chosen before video starts. The flush drops whatever creating the window
  // queued, so each test's Pump sees only the events that test pushes.
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_TRUE(StartVideo()) << VideoStartError();
    ASSERT_TRUE(window_.Create("Zandrel", 0, 0, 320, 200, &Record, &received_)) << window_.Error();
    FlushWindowMessages();
  }
  // Teardown runs in reverse of setup: the window goes first, then its leftover messages, then
  // video.
  void TearDown() override {
    window_.Destroy();
    FlushWindowMessages();
    StopVideo();
  }

  // Pumps and dispatches everything waiting; returns what the window got.
  std::vector<WindowMessage> Pump() {
    // Clearing first makes each Pump return only this round's messages.
    received_.messages.clear();
    WindowMessage m;
    while (PeekWindowMessage(m)) DispatchWindowMessage(m);
    return received_.messages;
  }

  // Builds an SDL key event aimed at this window. A nonzero repeat marks an auto-repeat, which the
  // layer reports through kKeyWasDown. Only the keycode varies between calls; the scancode stays
  // SDL_SCANCODE_A.
  void PushKey(uint32_t type, SDL_Keycode key, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window_.Id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = static_cast<Uint8>(repeat);
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&e);
  }

  // Declared before window_ so it is destroyed after it, and the procedure's user data never
  // outlives its target.
  Received received_;
  SdlWindow window_;
};

// Also checks that FromId maps the id back to the same object, and that Create fails on a window
// that already exists or has zero width.
TEST_F(SdlLayerTest, TheWindowIsMadeHiddenWithItsCreationParameter) {
  EXPECT_EQ(received_.createParam, &received_);
  EXPECT_STRNE(VideoDriverName(), "");
  EXPECT_EQ(window_.ClientWidth(), 320);
  EXPECT_EQ(window_.ClientHeight(), 200);
  EXPECT_FALSE(window_.IsShown());
  window_.Show();
  window_.Focus();
  EXPECT_TRUE(window_.IsShown());
  EXPECT_EQ(SdlWindow::FromId(window_.Id()), &window_);
  SdlWindow second;
  EXPECT_FALSE(window_.Create("again", 0, 0, 10, 10, &Record, nullptr));  // exists already
  EXPECT_FALSE(second.Create("empty", 0, 0, 0, 10, &Record, nullptr));
  EXPECT_NE(std::string(second.Error()), "");
}

// Three posts yield two messages in posting order: one to this window, one with window 0 that
// reaches every window. The third names no window and reaches none.
TEST_F(SdlLayerTest, PostedMessagesReachTheirWindowOrEveryWindow) {
  WindowMessage m;
  m.window = window_.Id();
  m.message = WM_CLOSE;
  PostWindowMessage(m);
  m.window = 0;
  m.message = WM_PAINT;
  PostWindowMessage(m);
  m.window = window_.Id() + 100;  // no such window
  PostWindowMessage(m);
  const auto got = Pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_CLOSE));
  EXPECT_EQ(got[1].message, static_cast<uint32_t>(WM_PAINT));
  // After the user data is cleared the procedure's default answers.
  window_.SetUserData(nullptr);
  m.window = window_.Id();
  // Dispatch returns the procedure's answer, which is 0 here rather than the 7 a recorded message
  // gets.
  EXPECT_EQ(DispatchWindowMessage(m), 0);
}

// A window close event becomes WM_CLOSE for that window, while SDL_QUIT becomes WM_CLOSE with
// window 0.
TEST_F(SdlLayerTest, CloseAndQuitEventsBecomeCloseMessages) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_.Id();
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  const auto got = Pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_CLOSE));
  EXPECT_EQ(got[0].window, window_.Id());
  EXPECT_EQ(got[1].message, static_cast<uint32_t>(WM_CLOSE));
  EXPECT_EQ(got[1].window, 0u);  // for every window
}

// Each focus event gives two messages: WM_ACTIVATE carrying WA_INACTIVE or WA_ACTIVE in wparam's
// low word, then WM_KILLFOCUS or WM_SETFOCUS. Two events therefore give four.
TEST_F(SdlLayerTest, FocusChangesActivateAndDeactivate) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_.Id();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  const auto got = Pump();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_ACTIVATE));
  EXPECT_EQ(LowWord(got[0].wparam), static_cast<int32_t>(WA_INACTIVE));
  EXPECT_EQ(got[1].message, static_cast<uint32_t>(WM_KILLFOCUS));
  EXPECT_EQ(got[2].message, static_cast<uint32_t>(WM_ACTIVATE));
  EXPECT_EQ(LowWord(got[2].wparam), static_cast<int32_t>(WA_ACTIVE));
  EXPECT_EQ(got[3].message, static_cast<uint32_t>(WM_SETFOCUS));
}

// Five pushes give five messages. The repeat sets kKeyWasDown and the release sets kKeyReleased.
// Return gives WM_KEYDOWN followed by WM_CHAR 0x0D, the q events give no WM_CHAR, and VolumeUp
// gives nothing at all.
TEST_F(SdlLayerTest, KeysBecomeVirtualKeysAndTheirCharacters) {
  PushKey(SDL_KEYDOWN, SDLK_q);
  PushKey(SDL_KEYDOWN, SDLK_q, 1);
  PushKey(SDL_KEYUP, SDLK_q);
  PushKey(SDL_KEYDOWN, SDLK_RETURN);
  PushKey(SDL_KEYDOWN, SDLK_VOLUMEUP);  // no number for it: nothing
  const auto got = Pump();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, static_cast<uint64_t>('Q'));
  EXPECT_EQ(got[0].lparam & kKeyWasDown, 0);
  EXPECT_NE(got[1].lparam & kKeyWasDown, 0);
  EXPECT_EQ(got[2].message, static_cast<uint32_t>(WM_KEYUP));
  EXPECT_NE(got[2].lparam & kKeyReleased, 0);
  EXPECT_EQ(got[3].wparam, static_cast<uint64_t>(VK_RETURN));
  EXPECT_EQ(got[4].message, static_cast<uint32_t>(WM_CHAR));
  EXPECT_EQ(got[4].wparam, 0x0Du);
}

TEST_F(SdlLayerTest, TypedTextBecomesWindows1252Characters) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window_.Id();
  SDL_strlcpy(e.text.text, "a\xc3\xa9\xe2\x82\xac\xe4\xb8\xad", sizeof e.text.text);  // a e-acute euro (CJK dropped)
  SDL_PushEvent(&e);
  const auto got = Pump();
  // One WM_CHAR per character that fits the code page: 'a', e-acute as 0xE9 and the euro as 0x80.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].wparam, static_cast<uint64_t>('a'));
  EXPECT_EQ(got[1].wparam, 0xE9u);
  EXPECT_EQ(got[2].wparam, 0x80u);
  for (const auto& m : got) EXPECT_EQ(m.message, static_cast<uint32_t>(WM_CHAR));
}

// Each button event is preceded by WM_SETCURSOR with the button message in lparam's high word, so
// three events give six. The position travels as signed low and high words of lparam. Two clicks
// on the left press give WM_LBUTTONDBLCLK, and on the release MK_LBUTTON is already clear.
TEST_F(SdlLayerTest, MouseButtonsComeWithTheirPositionAndDoubleClicks) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = window_.Id();
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = 12;
  e.button.y = 34;
  SDL_PushEvent(&e);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 2;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  const auto got = Pump();
  ASSERT_EQ(got.size(), 6u);  // each after its WM_SETCURSOR
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_SETCURSOR));
  EXPECT_EQ(HighWord(static_cast<uint64_t>(got[0].lparam)), static_cast<int32_t>(WM_RBUTTONDOWN));
  EXPECT_EQ(got[1].message, static_cast<uint32_t>(WM_RBUTTONDOWN));
  EXPECT_NE(got[1].wparam & MK_RBUTTON, 0u);
  EXPECT_EQ(SignedLowWord(got[1].lparam), 12);
  EXPECT_EQ(SignedHighWord(got[1].lparam), 34);
  EXPECT_EQ(got[3].message, static_cast<uint32_t>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(got[5].message, static_cast<uint32_t>(WM_LBUTTONUP));
  EXPECT_EQ(got[5].wparam & MK_LBUTTON, 0u);
}

TEST(SdlKeyMapTest, KeysMapToTheirVirtualKeys) {
  struct Case {
    SDL_Keycode key;
    uint32_t vk;
  };
  // Letters map to uppercase, and F-keys and keypad digits map to consecutive codes. Keypad Enter
  // is VK_RETURN, right shift is the generic VK_SHIFT, and mute has no code, so it maps to 0.
  const Case cases[] = {
      {SDLK_a, 'A'},          {SDLK_z, 'Z'},          {SDLK_0, '0'},         {SDLK_9, '9'},
      {SDLK_F1, VK_F1},       {SDLK_F12, VK_F1 + 11}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_LEFT, VK_LEFT},
      {SDLK_DOWN, VK_DOWN},   {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_9, VK_NUMPAD0 + 9},
      {SDLK_KP_ENTER, VK_RETURN}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_DELETE, VK_DELETE},
      {SDLK_PAGEUP, VK_PRIOR}, {SDLK_SPACE, VK_SPACE}, {SDLK_MUTE, 0},
  };
  // Streaming the keycode names the failing case.
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.key), c.vk) << c.key;
}

TEST(SdlKeyMapTest, TextOutsideTheCodePageIsDropped) {
  uint8_t out[8];
  // A cut sequence, a stray continuation byte, a NUL written as two bytes.
  EXPECT_EQ(Utf8ToWindows1252("\xc3", out, 8), 0);
  EXPECT_EQ(Utf8ToWindows1252("\x80x", out, 8), 1);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(Utf8ToWindows1252("\xc0\x80y", out, 8), 1);
  EXPECT_EQ(out[0], 'y');
  EXPECT_EQ(Utf8ToWindows1252("\xc5\x92\xe2\x84\xa2", out, 8), 2);  // OE ligature, trade mark
  EXPECT_EQ(out[0], 0x8C);
  EXPECT_EQ(out[1], 0x99);
  // Six letters with room for three write exactly three.
  EXPECT_EQ(Utf8ToWindows1252("abcdef", out, 3), 3);  // held to the capacity
  // A null source writes nothing.
  EXPECT_EQ(Utf8ToWindows1252(nullptr, out, 8), 0);
}

}  // namespace
