// Window input routed through a tree of GUI objects: hover notices between
// siblings and into nested objects, capture of the pressed child until the
// release, clicks for the leaf that took the press, focus changes, keys to
// the focused component, Destroy to every child, and handlers that change the
// tree while they are being routed to.
#include <gtest/gtest.h>

#include "platform/sdl/WindowMessage.h"
#include "script/ScriptType.h"
#include "tests/gui/GuiScriptFixture.h"

namespace {

constexpr int32_t I = TYPEID_INT;
constexpr int32_t S = TYPEID_STRING;
using namespace platform;

class GuiRoutingTest : public GuiScriptFixture {
protected:
  // An interface whose handlers note "<tag>.<what>(arguments)"; GainFocus
  // returns gain, the others return result.
  uint32_t Iface(const std::string& tag, int32_t gain = 1, int32_t result = 1) {
    auto h = [&](const char* name, std::vector<int32_t> params, const char* what) {
      return HandlerSpec{name, std::move(params), {Note(tag + "." + what)}, result};
    };
    std::vector<HandlerSpec> handlers = {
        h("MouseMove", {I, I}, "move"),       h("MouseRoll", {I, I, I}, "roll"),
        h("MouseEnter", {I, I}, "enter"),     h("MouseLeave", {I, I}, "leave"),
        h("MouseDown", {I, I, I}, "down"),    h("MouseUp", {I, I, I}, "up"),
        h("MouseDblClick", {I, I, I}, "dbl"), h("MouseClick", {I, I, I}, "click"),
        h("KeyDown", {I, I}, "key"),          h("Char", {S, I}, "char"),
        h("LoseFocus", {}, "lose"),           h("Destroy", {}, "destroy"),
    };
    handlers.push_back({"GainFocus", {}, {Note(tag + ".gain")}, gain});
    return program_->Interface(tag, handlers);
  }
  GuiComponent* Leaf(uint32_t iface) {
    GuiComponent* c = CreateGuiComponent<GuiComponent>(*manager_);
    EXPECT_TRUE(c->AddInterface(&vm_->Machine(), iface, nullptr));
    return c;
  }
  static void Place(GuiComponent* c, float x, float y, float w, float h) {
    c->MoveTo(x, y);
    c->StretchToPixX(w);
    c->StretchToPixY(h);
  }
  int Msg(uint32_t m, uint64_t w = 0, int64_t l = 0) {
    return manager_->HandleWindowMessage(m, w, l);
  }
  void Move(int32_t x, int32_t y) { Msg(WM_MOUSEMOVE, 0, MakeLParam(x, y)); }

  // The tree most tests use: a root without handlers (200 x 200) holding
  // leaf A at (10, 10) 50 x 50, leaf B mounted after it at (40, 40) 50 x 50
  // (so in front where they overlap) and object P at (100, 100) 80 x 80
  // whose leaf C sits at (110, 110) 20 x 20.
  void BuildTree(int32_t gainB = 1) {
    uint32_t ia = Iface("A"), ib = Iface("B", gainB), ip = Iface("P"), ic = Iface("C");
    Start();
    root = Make({});
    a = Leaf(ia);
    b = Leaf(ib);
    p = Make({ip});
    c = Leaf(ic);
    Place(root, 0, 0, 200, 200);
    Place(a, 10, 10, 50, 50);
    Place(b, 40, 40, 50, 50);
    Place(p, 100, 100, 80, 80);
    Place(c, 10, 10, 20, 20);
    ASSERT_EQ(root->MountFirstFree(a), 0);
    ASSERT_EQ(root->MountFirstFree(b), 1);
    ASSERT_EQ(root->MountFirstFree(p), 2);
    ASSERT_EQ(p->MountFirstFree(c), 0);
    manager_->SetRootComponent(root);
  }

  struct Step {
    uint32_t message;
    int32_t x, y;  // WM_MOUSEMOVE's position; x is WM_MOUSEWHEEL's delta
    const char* notes;
  };
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string("step expecting: ") + s.notes);
      if (s.message == WM_MOUSEMOVE)
        Move(s.x, s.y);
      else if (s.message == WM_MOUSEWHEEL)
        Msg(s.message, static_cast<uint64_t>(static_cast<uint16_t>(s.x)) << 16, 0);
      else
        Msg(s.message, s.message == WM_KEYDOWN ? 'K' : s.message == WM_CHAR ? 'z' : 0,
            s.message == WM_KEYDOWN ? (1 | kKeyWasDown) : s.message == WM_CHAR ? 1 : 0);
      EXPECT_EQ(TakeNotes(), s.notes);
    }
  }

  GuiObject* root = nullptr;
  GuiComponent* a = nullptr;
  GuiComponent* b = nullptr;
  GuiObject* p = nullptr;
  GuiComponent* c = nullptr;
};

TEST_F(GuiRoutingTest, HoverFollowsThePointerBetweenSiblingsAndIntoObjects) {
  BuildTree();
  Run({
      {WM_MOUSEMOVE, 15, 15, "A.enter(15,15) A.move(15,15)"},
      // B is in front where the two overlap; A is left before B is entered.
      {WM_MOUSEMOVE, 45, 45, "A.leave(45,45) B.enter(45,45) B.move(45,45)"},
      // Back to A, behind B: B is still left first.
      {WM_MOUSEMOVE, 20, 20, "B.leave(20,20) A.enter(20,20) A.move(20,20)"},
      {WM_MOUSEMOVE, 21, 20, "A.move(21,20)"},
      // Entering P lands at once on C: C hears MouseEnter from P's hover
      // change and again as the forwarded MouseEnter; P's own handlers are
      // not run since C handled them.
      {WM_MOUSEMOVE, 115, 115, "A.leave(115,115) C.enter(115,115) C.enter(115,115) C.move(115,115)"},
      // Inside P but off C: C is left and P's own handler takes the move.
      {WM_MOUSEMOVE, 150, 150, "C.leave(150,150) P.move(150,150)"},
      {WM_MOUSEMOVE, 195, 195, "P.leave(195,195)"},
      {WM_MOUSEMOVE, 250, 250, ""},
  });
  EXPECT_EQ(root->HoveredChild(), nullptr);
  EXPECT_EQ(p->HoveredChild(), nullptr);
}

TEST_F(GuiRoutingTest, HiddenAndDisabledChildrenLetTheOneBehindTakeThePointer) {
  BuildTree();
  Send(b, {Str("Hide")});
  Run({{WM_MOUSEMOVE, 45, 45, "A.enter(45,45) A.move(45,45)"}});
  Send(b, {Str("Show")});
  Run({{WM_MOUSEMOVE, 46, 46, "A.leave(46,46) B.enter(46,46) B.move(46,46)"}});
  Send(b, {Str("Disable")});
  // A disabled hovered child is skipped by the hit test; it is left when
  // another child takes the pointer.
  Run({{WM_MOUSEMOVE, 47, 47, "B.leave(47,47) A.enter(47,47) A.move(47,47)"}});
  EXPECT_EQ(root->HoveredChild(), a);
}

TEST_F(GuiRoutingTest, APressCapturesFocusesAndTheReleaseClicksOnlyInside) {
  BuildTree();
  Run({
      {WM_MOUSEMOVE, 15, 15, "A.enter(15,15) A.move(15,15)"},
      {WM_LBUTTONDOWN, 0, 0, "A.down(15,15,0) A.gain()"},
      // Held: moves go to A without hit test or hover notices.
      {WM_MOUSEMOVE, 45, 45, "A.move(45,45)"},
      {WM_MOUSEMOVE, 150, 150, "A.move(150,150)"},
      {WM_MOUSEMOVE, 45, 45, "A.move(45,45)"},
      // Released inside A (though B is in front there): up, then click.
      {WM_LBUTTONUP, 0, 0, "A.up(45,45,0) A.click(45,45,0)"},
      // The capture has ended: the hit test resumes.
      {WM_MOUSEMOVE, 46, 46, "A.leave(46,46) B.enter(46,46) B.move(46,46)"},
      // A press on B takes the focus from A.
      {WM_RBUTTONDOWN, 0, 0, "A.lose() B.down(46,46,1) B.gain()"},
      {WM_MOUSEMOVE, 5, 5, "B.move(5,5)"},
      // Released outside B: no click.
      {WM_RBUTTONUP, 0, 0, "B.up(5,5,1)"},
      {WM_MOUSEMOVE, 6, 6, "B.leave(6,6)"},
      {WM_KEYDOWN, 0, 0, "B.key(75,1)"},
      {WM_CHAR, 0, 0, "B.char('z',1)"},
  });
  EXPECT_EQ(root->CapturedChild(), nullptr);
  EXPECT_EQ(root->FocusedChild(), b);
  EXPECT_FALSE(a->Flags() & GuiComponent::kFlagFocused);
  EXPECT_TRUE(b->Flags() & GuiComponent::kFlagFocused);
}

TEST_F(GuiRoutingTest, ClicksGoToTheNestedLeafAndKeysFollowTheFocusChain) {
  BuildTree();
  Run({
      {WM_MOUSEMOVE, 20, 20, "A.enter(20,20) A.move(20,20)"},
      {WM_LBUTTONDOWN, 0, 0, "A.down(20,20,0) A.gain()"},
      {WM_LBUTTONUP, 0, 0, "A.up(20,20,0) A.click(20,20,0)"},
      {WM_MOUSEMOVE, 115, 115, "A.leave(115,115) C.enter(115,115) C.enter(115,115) C.move(115,115)"},
      // P accepts the focus without running its handler: it has a focused
      // child (C) by then.
      {WM_LBUTTONDOWN, 0, 0, "A.lose() C.down(115,115,0) C.gain()"},
      // Only the leaf that took the press gets the click, never P.
      {WM_LBUTTONUP, 0, 0, "C.up(115,115,0) C.click(115,115,0)"},
      {WM_KEYDOWN, 0, 0, "C.key(75,1)"},
      {WM_LBUTTONDBLCLK, 0, 0, "C.down(115,115,0) C.dbl(115,115,0)"},
      {WM_LBUTTONUP, 0, 0, "C.up(115,115,0) C.click(115,115,0)"},
      {WM_MOUSEWHEEL, 120, 0, "C.roll(115,115,120)"},
  });
  EXPECT_EQ(root->FocusedChild(), p);
  EXPECT_EQ(p->FocusedChild(), c);
  EXPECT_EQ(root->GetFocusComponent(), c);
}

TEST_F(GuiRoutingTest, ARefusedFocusLeavesTheKeyboardWithTheOldChild) {
  BuildTree(/*gainB=*/0);
  Run({
      {WM_MOUSEMOVE, 15, 15, "A.enter(15,15) A.move(15,15)"},
      {WM_LBUTTONDOWN, 0, 0, "A.down(15,15,0) A.gain()"},
      {WM_LBUTTONUP, 0, 0, "A.up(15,15,0) A.click(15,15,0)"},
      {WM_MOUSEMOVE, 80, 80, "A.leave(80,80) B.enter(80,80) B.move(80,80)"},
      // B refuses: A hears LoseFocus yet keeps the keyboard; B still
      // captures the press.
      {WM_LBUTTONDOWN, 0, 0, "A.lose() B.down(80,80,0) B.gain()"},
      {WM_KEYDOWN, 0, 0, "A.key(75,1)"},
      {WM_LBUTTONUP, 0, 0, "B.up(80,80,0) B.click(80,80,0)"},
  });
  EXPECT_EQ(root->FocusedChild(), a);
  EXPECT_FALSE(a->Flags() & GuiComponent::kFlagFocused);
  EXPECT_FALSE(b->Flags() & GuiComponent::kFlagFocused);
}

TEST_F(GuiRoutingTest, AnObjectsOwnHandlerRunsWhenNoChildHandledOrWhenForced) {
  uint32_t ir = Iface("R"), ia = Iface("A"), iq = Iface("Q", 1, /*result=*/0);
  Start();
  root = Make({ir});
  a = Leaf(ia);
  GuiComponent* q = Leaf(iq);  // handles, but returns 0
  Place(root, 0, 0, 200, 200);
  Place(a, 0, 0, 50, 50);
  Place(q, 100, 0, 50, 50);
  ASSERT_GE(root->MountFirstFree(a), 0);
  ASSERT_GE(root->MountFirstFree(q), 0);
  q->SetTransparent(1);
  manager_->SetRootComponent(root);
  Run({
      {WM_MOUSEMOVE, 10, 10, "A.enter(10,10) A.move(10,10)"},
      {WM_LBUTTONDOWN, 0, 0, "A.down(10,10,0) A.gain()"},
      {WM_LBUTTONUP, 0, 0, "A.up(10,10,0) A.click(10,10,0)"},
      // A press outside every child falls to the root's own handler.
      {WM_MOUSEMOVE, 10, 150, "A.leave(10,150) R.move(10,150)"},
      {WM_LBUTTONDOWN, 0, 0, "R.down(10,150,0)"},
      {WM_LBUTTONUP, 0, 0, "R.up(10,150,0)"},
      // Q answers 0: the root's own handler runs after it.
      {WM_MOUSEMOVE, 110, 10, "Q.enter(110,10) Q.move(110,10) R.move(110,10)"},
  });
  // Forced: the root's MouseDown runs after A handled the press.
  root->SetEventFlags(GUIEVENT_MOUSEDOWN,
                      root->EventFlags(GUIEVENT_MOUSEDOWN) | GuiComponent::kEventForced);
  Run({
      {WM_MOUSEMOVE, 10, 10, "Q.leave(10,10) A.enter(10,10) A.move(10,10)"},
      {WM_LBUTTONDOWN, 0, 0, "A.down(10,10,0) R.down(10,10,0)"},
      {WM_LBUTTONUP, 0, 0, "A.up(10,10,0) A.click(10,10,0)"},
  });
}

TEST_F(GuiRoutingTest, DestroyReachesEveryChildBeforeTheObjectsOwnHandler) {
  uint32_t ir = Iface("R");
  BuildTree();
  GuiObject* r2 = Make({ir});
  ASSERT_GE(root->MountFirstFree(r2), 0);
  ScriptArgList destroy;
  Fill(destroy, {Int(GUIEVENT_DESTROY)});
  root->SendMessage(destroy);
  // Slots in ascending order; P's child before P.
  EXPECT_EQ(TakeNotes(), "A.destroy() B.destroy() C.destroy() P.destroy() R.destroy()");
  EXPECT_EQ(root->Head(), nullptr);
  EXPECT_EQ(p->Head(), nullptr);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(manager_->DeleteQueueCount(), 5);
  int32_t live = manager_->LiveCount();
  manager_->Update();
  EXPECT_EQ(manager_->LiveCount(), live - 5);
}

TEST_F(GuiRoutingTest, HandlersThatUnmountTheRoutedChildLeaveNoStalePointer) {
  BuildTree();
  // A unmounts itself on entering, and is deleted at the next update.
  actions_["A.enter"] = [&] {
    root->Unmount(a->Slot());
    manager_->QueueDelete(a);
  };
  Run({{WM_MOUSEMOVE, 15, 15, "A.enter(15,15)"}});
  EXPECT_EQ(root->HoveredChild(), nullptr);
  manager_->Update();
  Run({{WM_MOUSEMOVE, 16, 16, ""}});

  // B unmounts itself when pressed: it is neither focused nor captured.
  actions_["B.down"] = [&] {
    root->Unmount(b->Slot());
    manager_->QueueDelete(b);
  };
  Run({{WM_MOUSEMOVE, 45, 45, "B.enter(45,45) B.move(45,45)"},
       {WM_LBUTTONDOWN, 0, 0, "B.down(45,45,0)"}});
  EXPECT_EQ(root->CapturedChild(), nullptr);
  EXPECT_EQ(root->FocusedChild(), nullptr);
  manager_->Update();
  Run({{WM_LBUTTONUP, 0, 0, ""}, {WM_MOUSEMOVE, 46, 46, ""}});

  // C's release handler unmounts it: it gets no click.
  actions_["C.up"] = [&] { p->Unmount(c->Slot()); };
  Run({{WM_MOUSEMOVE, 115, 115, "C.enter(115,115) C.enter(115,115) C.move(115,115)"},
       {WM_LBUTTONDOWN, 0, 0, "C.down(115,115,0) C.gain()"},
       {WM_LBUTTONUP, 0, 0, "C.up(115,115,0)"}});
  EXPECT_EQ(p->CapturedChild(), nullptr);
  EXPECT_EQ(p->FocusedChild(), nullptr);
  GuiComponent::Delete(c);
}

TEST_F(GuiRoutingTest, EventsPostedWithFloatCoordinatesAreRouted) {
  BuildTree();
  EXPECT_EQ(Send(root, {Int(GUIEVENT_MOUSEMOVE), Float(15.5f), Float(15.0f)}), 1);
  EXPECT_EQ(TakeNotes(), "A.enter(15,15) A.move(15,15)");
  // Too few values for a mouse event: nothing is routed.
  LogCapture log;
  EXPECT_EQ(Send(root, {Int(GUIEVENT_MOUSEMOVE)}), 0);
  EXPECT_EQ(TakeNotes(), "");
}

}  // namespace
