// Window messages reaching the scripts as GUI events of the root component,
// arrow navigation of the focus, and deletion from inside a handler.
#include <gtest/gtest.h>

#include "platform/sdl/WindowMessage.h"
#include "render/GraphicCommand.h"
#include "script/ScriptType.h"
#include "tests/gui/GuiScriptFixture.h"

namespace {

constexpr int32_t I = TYPEID_INT;
constexpr int32_t S = TYPEID_STRING;
using namespace platform;

// Builds on GuiScriptFixture, whose program_, manager_, Make, Start, Note and TakeNotes the tests
// use to declare script interfaces, make components and read back what the handlers recorded.
class GuiWindowInputTest : public GuiScriptFixture {
protected:
  // Declares an interface with one handler per GUI event, each recording a note named after it.
  // The expected strings read the notes as "name(args)" joined by spaces, e.g. "move(10,20)".
  // Every test declares its interfaces before Start().
  uint32_t Listener() {
    return program_->Interface(
        "Listener", {{"MouseMove", {I, I}, {Note("move")}},
                     {"MouseRoll", {I, I, I}, {Note("roll")}},
                     {"MouseDown", {I, I, I}, {Note("down")}},
                     {"MouseUp", {I, I, I}, {Note("up")}},
                     {"MouseDblClick", {I, I, I}, {Note("dbl")}},
                     {"KeyDown", {I, I}, {Note("keydown")}},
                     {"KeyUp", {I}, {Note("keyup")}},
                     {"Char", {S, I}, {Note("char")}}});
  }
  // Passes one raw message to the manager and returns its result. wparam and lparam default to
  // zero, so Msg(WM_SETCURSOR) sends the message with empty parameters.
  int Msg(uint32_t m, uint64_t w = 0, int64_t l = 0) {
    return manager_->HandleWindowMessage(m, w, l);
  }
};

TEST_F(GuiWindowInputTest, MessagesBecomeEventsOfTheRoot) {
  uint32_t listener = Listener();
  Start();
  GuiObject* root = Make({listener});
  // Nothing is handled before there is a root.
  EXPECT_EQ(Msg(WM_SETCURSOR),0);
  EXPECT_EQ(Msg(WM_MOUSEMOVE,0, MakeLParam(3,4)),0);
  EXPECT_EQ(TakeNotes(), "");
  // From here on the same kind of messages reach the root's script as events.
  manager_->SetRootComponent(root);

  struct Case {
    uint32_t message;
    uint64_t wparam;
    int64_t lparam;
    const char* notes;
  };
  // The rows run in order and share state. The first move to (10,20) sets the position that every
  // later button and wheel row reports. A left double click yields both down and dbl, while right
  // and middle yield dbl alone. The wheel delta is the signed high word of wparam: 0xFF88 << 16
  // gives -120 and 240 << 16 gives 240. WM_ACTIVATE produces no note.
  const Case cases[] = {
      {WM_MOUSEMOVE,0, MakeLParam(10,20), "move(10,20)"},
      // Buttons and the wheel use the last move's position, not lparam's.
      {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(99,99), "down(10,20,0)"},
      {WM_LBUTTONUP,0, MakeLParam(99,99), "up(10,20,0)"},
      {WM_RBUTTONDOWN,0,0, "down(10,20,1)"},
      {WM_RBUTTONUP,0,0, "up(10,20,1)"},
      {WM_MBUTTONDOWN,0,0, "down(10,20,2)"},
      {WM_MBUTTONUP,0,0, "up(10,20,2)"},
      {WM_LBUTTONDBLCLK,0,0, "down(10,20,0) dbl(10,20,0)"},
      {WM_RBUTTONDBLCLK,0,0, "dbl(10,20,1)"},
      {WM_MBUTTONDBLCLK,0,0, "dbl(10,20,2)"},
      {WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16,0,
       "roll(10,20,-120)"},
      {WM_MOUSEWHEEL,240u << 16,0, "roll(10,20,240)"},
      {WM_KEYDOWN,0x41,1 | kKeyWasDown, "keydown(65,1)"},
      {0x0104,0x12,3, "keydown(18,3)"},  // a system key
      {WM_KEYUP,0x41,1 | kKeyReleased, "keyup(65)"},
      {0x0105,0x12,0, "keyup(18)"},
      {WM_CHAR, 'z',2, "char('z',2)"},
      {WM_ACTIVATE,1,0, ""},
      {WM_MOUSEMOVE,0, MakeLParam(-5,7), "move(-5,7)"},
  };
  // Order matters: reordering the rows would change the position each button row reports.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    EXPECT_EQ(Msg(k.message, k.wparam, k.lparam),0);
    EXPECT_EQ(TakeNotes(), k.notes);
  }
  // With a root in place WM_SETCURSOR returns 1, where the same message returned 0 before
  // SetRootComponent.
  EXPECT_EQ(Msg(WM_SETCURSOR),1);
}

TEST_F(GuiWindowInputTest, ScaleAndTheSwallowedMoveAfterPlacingTheCursor) {
  uint32_t listener = Listener();
  Start();
  GuiObject* root = Make({listener});
  manager_->SetRootComponent(root);
  // A 640x480 screen in an 800x600 window scales window coordinates by 640/800 = 0.8, so (400,300)
  // becomes (320,240) and (100,100) becomes (80,80).
  manager_->SetScreenSize(640,480);
  Msg(WM_SIZE,0, MakeLParam(800,600));
  Msg(WM_MOUSEMOVE,0, MakeLParam(400,300));
  Msg(WM_LBUTTONDOWN);
  EXPECT_EQ(TakeNotes(), "move(320,240) down(320,240,0)");
  // A minimised window keeps the scale.
  Msg(WM_SIZE,0,0);
  // After the cursor is placed, the first move is swallowed and gives no note. The identical
  // second move is delivered.
  manager_->SetCursorPos(1,1);
  Msg(WM_MOUSEMOVE,0, MakeLParam(100,100));
  EXPECT_EQ(TakeNotes(), "");
  Msg(WM_MOUSEMOVE,0, MakeLParam(100,100));
  EXPECT_EQ(TakeNotes(), "move(80,80)");
}

TEST_F(GuiWindowInputTest, ArrowKeysMoveTheFocusUnlessLocked) {
  uint32_t listener = Listener();
  // Notes record focus changes, so the notes show when the focus moved relative to the key event.
  uint32_t focus = program_->Interface(
      "Focus", {{"GainFocus", {}, {Note("gain")}}, {"LoseFocus", {}, {Note("lose")}}});
  Start();
  GuiObject* root = Make({listener});
  GuiObject* a = Make({focus});
  GuiObject* b = Make({focus});
  manager_->SetRootComponent(root);
  // MountFirstFree returns the slot it used: 0 for a, then 1 for b.
  ASSERT_EQ(root->MountFirstFree(a),0);
  ASSERT_EQ(root->MountFirstFree(b),1);
  a->SetRightComponent(b);
  root->SetLeftComponent(a);  // b has no left link: its parent's serves
  // Slot 0 is a. Notes from taking the focus are discarded so later checks see only what the keys
  // cause.
  root->GiveFocus(0);
  TakeNotes();
  // 0x27 follows a's right link to b. The note order shows the focus moves before the root's
  // KeyDown handler runs.
  Msg(WM_KEYDOWN,0x27,1);  // right
  EXPECT_EQ(TakeNotes(), "lose() gain() keydown(39,1)");
  EXPECT_EQ(root->GetFocusComponent(), b);
  Msg(WM_KEYDOWN,0x26,1);  // up: no link anywhere
  EXPECT_EQ(TakeNotes(), "keydown(38,1)");
  // While b's focus is locked, an arrow leaves the focus where it is but still reaches the root as
  // a key event.
  b->SetFocusLock(1);
  Msg(WM_KEYDOWN,0x25,1);  // left, locked
  EXPECT_EQ(TakeNotes(), "keydown(37,1)");
  b->SetFocusLock(0);
  // Unlocked, left succeeds through the root's left link, since b has none of its own.
  Msg(WM_KEYDOWN,0x25,1);
  EXPECT_EQ(TakeNotes(), "lose() gain() keydown(37,1)");
  EXPECT_EQ(root->GetFocusComponent(), a);
}

TEST_F(GuiWindowInputTest, ComponentsDeletedDuringDispatchLiveUntilTheUpdate) {
  // The MouseDown handler records its note and then calls DeleteComponent on its own component, so
  // deletion starts while the message is still being dispatched.
  uint32_t dying = program_->Interface(
      "Dying", {{"MouseDown", {I, I, I}, {Note("down"), OnThis("DeleteComponent")}},
                {"Destroy", {}, {Note("destroy")}}});
  uint32_t child = program_->Interface("Child", {{"Destroy", {}, {Note("child")}}});
  Start();
  GuiObject* root = Make({dying});
  GuiObject* a = Make({child});
  GuiObject* b = Make({child});
  ASSERT_GE(root->MountFirstFree(a),0);
  ASSERT_GE(root->MountFirstFree(b),0);
  // A child links back to the root, so the component being deleted is still referenced from inside
  // its own subtree.
  a->SetRightComponent(root);
  manager_->SetRootComponent(root);
  Msg(WM_LBUTTONDBLCLK);  // the handler deletes the root; the double click still goes to it
  // Only the first note is checked; the Destroy notes that follow are not fixed in order.
  EXPECT_EQ(TakeNotes().substr(0, 11), "down(0,0,0)");
  // DeleteComponent sent Destroy to the root (the children are deleted with it).
  EXPECT_EQ(manager_->RootComponent(), root);
  // Counted before Update so the drop shows the deferred deletion happening there.
  int live = manager_->LiveCount();
  manager_->Update();
  EXPECT_LT(manager_->LiveCount(), live);
  EXPECT_EQ(manager_->RootComponent(), nullptr);
  // After Update the root display record is cleared to op 0 along with the root itself.
  EXPECT_EQ(manager_->RootDisplayRecord()->op,0);
  // With no root left, button messages return 0 and no handler runs.
  EXPECT_EQ(Msg(WM_LBUTTONDOWN),0);
  EXPECT_EQ(TakeNotes(), "");
}

}  // namespace
