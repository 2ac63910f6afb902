// The component tree: slots, drawing order, navigation links, focus,
// positions, clip rectangles and modulation colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ModulateARGB.h"
#include "render/GraphicCommand.h"
#include "script/ScriptType.h"
#include "tests/gui/GuiScriptFixture.h"

namespace {

using GuiTreeTest = GuiScriptFixture;

// The children in the order the object's display chain draws them, as
// letters from names; "?" for a record that is no child's.
std::string DrawOrder(const GuiObject* o, const std::vector<std::pair<char, GuiComponent*>>& names) {
  // Nothing to draw yields "-". Otherwise it walks the chain the object's record calls, taking a
  // letter for each call record whose data is a named child's display record, and stops after 17
  // characters so a looping chain cannot hang the test.
  std::string out;
  const GraphicCommand* r = o->DisplayRecord();
  if (r->op != GC_Call) return "-";
  for (auto* rec = static_cast<const GraphicCommand*>(r->data); rec != nullptr; rec = rec->next) {
    char c = '?';
    for (auto& [n, comp] : names)
      if (rec->data == comp->DisplayRecord() && rec->op == GC_Call) c = n;
    out += c;
    if (out.size() > 16) break;
  }
  return out;
}

// The hit-test order: from the head along next.
std::string FrontToBack(const GuiObject* o, const std::vector<std::pair<char, GuiComponent*>>& names) {
  std::string out;
  // Head is the frontmost child; the same 16-character cap bounds the loop.
  for (GuiComponent* c = o->Head(); c != nullptr && out.size() < 16; c = c->NextSibling())
    for (auto& [n, comp] : names)
      if (comp == c) out += n;
  return out;
}

TEST_F(GuiTreeTest, DrawingOrderFollowsMountsAndMoves) {
  Start();
  struct Case {
    const char* ops;  // f<slot> foreground, b<slot> background, u<slot> unmount
    const char* drawn;
    const char* hit;
  };
  // Children are mounted A, B, C into slots 0 to 2. drawn lists them back to front and hit front
  // to back, so in every case but the empty one each string is the other reversed. Trace b2: C
  // leaves the front for the back, so the drawing becomes CAB.
  const Case cases[] = {
      {"", "ABC", "CBA"},
      {"b2", "CAB", "BAC"},  // the frontmost goes to the back: B becomes frontmost
      {"f0", "BCA", "ACB"},
      {"f2", "ABC", "CBA"},  // already frontmost: nothing
      {"b0", "ABC", "CBA"},  // already backmost: nothing
      {"u1", "AC", "CA"},
      {"u0", "BC", "CB"},
      {"u2", "AB", "BA"},
      {"u0u1u2", "-", ""},
      {"b1f0", "BCA", "ACB"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ops);
    GuiObject* o = Make({});
    GuiObject* a = Make({});
    GuiObject* b = Make({});
    GuiObject* c = Make({});
    ASSERT_TRUE(o->SetComponentNumber(3));
    ASSERT_TRUE(o->MountAt(a, 0));
    ASSERT_TRUE(o->MountAt(b, 1));
    ASSERT_TRUE(o->MountAt(c, 2));
    // Each op is a letter and one digit, so only slots 0 to 9 can be named.
    for (const char* p = k.ops; *p; p += 2) {
      int slot = p[1] - '0';
      if (*p == 'f') o->GoToForeground(slot);
      if (*p == 'b') o->GoToBackground(slot);
      if (*p == 'u') o->Unmount(slot);
    }
    std::vector<std::pair<char, GuiComponent*>> names = {{'A', a}, {'B', b}, {'C', c}};
    EXPECT_EQ(DrawOrder(o, names), k.drawn);
    EXPECT_EQ(FrontToBack(o, names), k.hit);
    // Mounting again after the moves puts the new child in front.
    GuiObject* d = Make({});
    names.push_back({'D', d});
    int32_t slot = o->MountFirstFree(d);
    ASSERT_GE(slot, 0);
    std::string drawn = k.drawn;
    if (drawn == "-") drawn = "";
    EXPECT_EQ(DrawOrder(o, names), drawn + "D");
  }
}

TEST_F(GuiTreeTest, HidingTurnsTheRecordInertAndMovesKeepIt) {
  uint32_t i = program_->Interface("P", {{"Ping", {}, {Note("ping")}}});
  Start();
  GuiObject* o = Make({i});
  GuiObject* a = Make({});
  GuiObject* b = Make({});
  EXPECT_EQ(o->DisplayRecord()->op, 0);  // nothing to draw yet
  EXPECT_EQ(o->MountFirstFree(a), 0);
  EXPECT_EQ(o->MountFirstFree(b), 1);
  EXPECT_EQ(o->DisplayRecord()->op, GC_Call);
  // Hide makes the record inert, and a move made while hidden does not bring the call back; Show
  // restores it with a, moved to the front while hidden, now drawn last.
  Send(o, {Str("Hide")});
  EXPECT_EQ(o->DisplayRecord()->op, 0);
  o->GoToForeground(0);
  EXPECT_EQ(o->DisplayRecord()->op, 0);
  Send(o, {Str("Show")});
  EXPECT_EQ(o->DisplayRecord()->op, GC_Call);
  EXPECT_EQ(DrawOrder(o, {{'A', a}, {'B', b}}), "BA");
}

TEST_F(GuiTreeTest, MountFirstFreeGrowsByPowersOfTwoAndReusesFreedSlots) {
  Start();
  GuiObject* o = Make({});
  std::vector<GuiObject*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(Make({}));
  // The first mount makes 2 slots, the third needs slot 2 and grows to 4, and the sixth finds
  // slots 0 to 3 full and grows to 8; the freed slot 1 is reused before that.
  EXPECT_EQ(o->MountFirstFree(kids[0]), 0);
  EXPECT_EQ(o->SlotCount(), 2);
  EXPECT_EQ(o->MountFirstFree(kids[1]), 1);
  EXPECT_EQ(o->MountFirstFree(kids[2]), 2);
  EXPECT_EQ(o->SlotCount(), 4);
  EXPECT_EQ(o->MountFirstFree(kids[3]), 3);
  EXPECT_EQ(o->Unmount(1), kids[1]);
  EXPECT_EQ(o->MountFirstFree(kids[4]), 1);
  EXPECT_EQ(o->MountFirstFree(kids[5]), 4);
  EXPECT_EQ(o->SlotCount(), 8);
  // Refusals: an occupied slot, a child with a parent, an ancestor.
  EXPECT_FALSE(o->MountAt(kids[1], 0));
  EXPECT_FALSE(kids[1]->MountAt(kids[0], 0));
  // kids[0] gets a slot first, so its refusal of o can only come from o being its parent.
  ASSERT_TRUE(kids[0]->SetComponentNumber(1));
  EXPECT_FALSE(kids[0]->MountAt(o, 0));
}

TEST_F(GuiTreeTest, PositionsFollowTheParent) {
  Start();
  GuiObject* o = Make({});
  GuiObject* a = Make({});
  GuiObject* g = Make({});
  o->MoveTo(30, 40);
  a->MoveTo(5, 6);
  ASSERT_EQ(a->MountFirstFree(g), 0);
  g->MoveTo(1, 2);
  ASSERT_EQ(o->MountFirstFree(a), 0);
  // a is at (30+5, 40+6) and g one level further at (35+1, 46+2); MoveBy(10, 5) shifts both while
  // relative positions stay.
  EXPECT_FLOAT_EQ(a->AbsX(), 35);
  EXPECT_FLOAT_EQ(a->AbsY(), 46);
  EXPECT_FLOAT_EQ(g->AbsX(), 36);
  EXPECT_FLOAT_EQ(g->AbsY(), 48);
  o->MoveBy(10, 5);
  EXPECT_FLOAT_EQ(a->AbsX(), 45);
  EXPECT_FLOAT_EQ(g->AbsY(), 53);
  EXPECT_FLOAT_EQ(a->RelX(), 5);
  EXPECT_FLOAT_EQ(g->RelY(), 2);
  // Unmounted: slot -1, position (0, 0); its own child follows.
  EXPECT_EQ(o->Unmount(0), a);
  EXPECT_EQ(a->Slot(), -1);
  EXPECT_EQ(a->Parent(), nullptr);
  // Unmounting resets a's relative position too, and g then sits at its own (1, 2).
  EXPECT_FLOAT_EQ(a->AbsX(), 0);
  EXPECT_FLOAT_EQ(a->AbsY(), 0);
  EXPECT_FLOAT_EQ(a->RelX(), 0);
  EXPECT_FLOAT_EQ(g->AbsX(), 1);
  EXPECT_FLOAT_EQ(g->AbsY(), 2);
}

TEST_F(GuiTreeTest, ClipRectangles) {
  Start();
  manager_->SetScreenSize(640, 480);
  struct Case {
    float outerX, outerY, outerW, outerH;
    bool outerClips;
    float innerX, innerY, innerW, innerH;
    bool innerClips;
    float expect[4];
  };
  // Rectangles are left, top, right, bottom. Case 1: outer 0..120 and inner 100..150 both clip,
  // giving their overlap 100..120; case 4 clips nothing and gives the 640 by 480 screen; case 5's
  // inner rectangle 610..710 is cut at the screen edge.
  const Case cases[] = {
      {0, 0, 120, 120, true, 100, 100, 50, 50, true, {100, 100, 120, 120}},
      {0, 0, 120, 120, false, 100, 100, 50, 50, true, {100, 100, 150, 150}},
      {0, 0, 120, 120, true, 100, 100, 50, 50, false, {0, 0, 120, 120}},
      {0, 0, 120, 120, false, 100, 100, 50, 50, false, {0, 0, 640, 480}},
      {600, 400, 100, 100, false, 10, 10, 100, 100, true, {610, 410, 640, 480}},
  };
  for (const Case& k : cases) {
    GuiObject* outer = Make({});
    GuiObject* inner = Make({});
    GuiObject* leaf = Make({});
    outer->MoveTo(k.outerX, k.outerY);
    outer->StretchToPixX(k.outerW);
    outer->StretchToPixY(k.outerH);
    if (k.outerClips) outer->Clip();
    inner->MoveTo(k.innerX, k.innerY);
    inner->StretchToPixX(k.innerW);
    inner->StretchToPixY(k.innerH);
    if (k.innerClips) inner->Clip();
    ASSERT_GE(outer->MountFirstFree(inner), 0);
    ASSERT_GE(inner->MountFirstFree(leaf), 0);
    float r[4];
    // leaf does not clip itself, so it gets the rectangle of its clipping ancestors.
    leaf->GetClipRect(r);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r[i], k.expect[i]) << i;
  }
  // A move of a clipping parent invalidates the cached rectangles below.
  GuiObject* outer = Make({});
  GuiObject* leaf = Make({});
  outer->StretchToPixX(50);
  outer->StretchToPixY(50);
  outer->Clip();
  ASSERT_GE(outer->MountFirstFree(leaf), 0);
  float r[4];
  leaf->GetClipRect(r);
  EXPECT_FLOAT_EQ(r[2], 50);
  // Without that invalidation the rectangle would still read the old 0..50.
  outer->MoveBy(10, 0);
  leaf->GetClipRect(r);
  EXPECT_FLOAT_EQ(r[0], 10);
  EXPECT_FLOAT_EQ(r[2], 60);
}

TEST_F(GuiTreeTest, ModulationIsHandedDown) {
  Start();
  GuiObject* o = Make({});
  GuiObject* a = Make({});
  GuiObject* g = Make({});
  ASSERT_GE(o->MountFirstFree(a), 0);
  ASSERT_GE(a->MountFirstFree(g), 0);
  // An ancestor's colour reaches every level below it; a's own colour is combined with it through
  // ModulateARGB, and g then inherits that combination.
  o->SetModulateColor(0x80FFFFFFu);
  EXPECT_EQ(a->InheritedModulation(), 0x80FFFFFFu);
  EXPECT_EQ(g->InheritedModulation(), 0x80FFFFFFu);
  a->SetModulateColor(0xFF808080u);
  EXPECT_EQ(a->GetFinalModulate(), ModulateARGB(0xFF808080u, 0x80FFFFFFu));
  EXPECT_EQ(g->InheritedModulation(), ModulateARGB(0xFF808080u, 0x80FFFFFFu));
}

TEST_F(GuiTreeTest, NavigationLinksAndReferrers) {
  Start();
  GuiObject* p = Make({});
  GuiObject* a = Make({});
  GuiObject* b = Make({});
  GuiObject* c = Make({});
  ASSERT_GE(p->MountFirstFree(a), 0);
  a->SetRightComponent(b);
  a->SetDownComponent(b);
  // Two links from a to b count as a single referrer.
  EXPECT_EQ(b->ReferrerCount(), 1);
  a->SetRightComponent(c);  // b still linked through down
  EXPECT_TRUE(b->HasReferrer(a));
  a->SetDownComponent(nullptr);
  EXPECT_FALSE(b->HasReferrer(a));
  EXPECT_EQ(c->ReferrerCount(), 1);
  // Missing links come from the nearest ancestor.
  p->SetUpComponent(b);
  EXPECT_EQ(a->GetUpComponent(), b);
  EXPECT_EQ(a->GetLeftComponent(), nullptr);
  // Deleting a linked-to component clears every link to it.
  b->SetLeftComponent(c);
  c->SetLeftComponent(a);
  // c is linked from a (right) and from b (left) and itself links to a; deleting it clears all
  // three.
  GuiComponent::Delete(c);
  EXPECT_EQ(a->RightLink(), nullptr);
  EXPECT_EQ(b->LeftLink(), nullptr);
  EXPECT_EQ(a->ReferrerCount(), 0);
  GuiComponent::Delete(b);
  // Deleting b also clears p's up link, so a's inherited up link is gone too.
  EXPECT_EQ(p->UpLink(), nullptr);
  EXPECT_EQ(a->GetUpComponent(), nullptr);
}

TEST_F(GuiTreeTest, GiveFocusFocusesThePathAndRespectsTheLock) {
  uint32_t i = program_->Interface(
      "F", {{"GainFocus", {}, {Note("gain")}}, {"LoseFocus", {}, {Note("lose")}}});
  Start();
  GuiObject* root = Make({i});
  GuiObject* panel = Make({i});
  GuiObject* a = Make({i});
  GuiObject* b = Make({i});
  ASSERT_EQ(root->MountFirstFree(panel), 0);
  ASSERT_EQ(panel->MountFirstFree(a), 0);
  ASSERT_EQ(panel->MountFirstFree(b), 1);
  panel->GiveFocus(0);
  // The panel answers GainFocus itself (it has a focused child), so only
  // a's handler runs.
  EXPECT_EQ(TakeNotes(), "gain()");
  EXPECT_EQ(root->GetFocusComponent(), a);
  EXPECT_TRUE(a->Flags() & GuiComponent::kFlagFocused);
  // Giving focus to the child that already has it runs no handler.
  panel->GiveFocus(0);
  EXPECT_EQ(TakeNotes(), "");
  // Moving to slot 1 runs a's LoseFocus, then b's GainFocus.
  panel->GiveFocus(1);
  EXPECT_EQ(TakeNotes(), "lose() gain()");
  EXPECT_FALSE(a->Flags() & GuiComponent::kFlagFocused);
  // b's lock turns the next GiveFocus into a no-op with no handler run.
  b->SetFocusLock(1);
  panel->GiveFocus(0);
  EXPECT_EQ(TakeNotes(), "");
  EXPECT_EQ(root->GetFocusComponent(), b);
  // Unmounting the focused child clears it.
  b->SetFocusLock(0);
  panel->Unmount(1);
  // Focus falls back to the panel, the parent of the unmounted child.
  EXPECT_EQ(root->GetFocusComponent(), panel);
}

TEST_F(GuiTreeTest, DeletingAMountedChildLeavesTheDrawingOrderWhole) {
  Start();
  GuiObject* o = Make({});
  GuiObject* a = Make({});
  GuiObject* b = Make({});
  GuiObject* c = Make({});
  ASSERT_GE(o->MountFirstFree(a), 0);
  ASSERT_GE(o->MountFirstFree(b), 0);
  ASSERT_GE(o->MountFirstFree(c), 0);
  // Deleting the middle child splices its record out, leaving A then C; deleting the last one
  // leaves A alone.
  GuiComponent::Delete(b);
  EXPECT_EQ(DrawOrder(o, {{'A', a}, {'C', c}}), "AC");
  GuiComponent::Delete(c);
  EXPECT_EQ(DrawOrder(o, {{'A', a}}), "A");
  // The manager's root record runs the root's chain.
  manager_->SetRootComponent(o);
  ASSERT_NE(manager_->RootDisplayRecord(), nullptr);
  EXPECT_EQ(manager_->RootDisplayRecord()->op, GC_Call);
  EXPECT_EQ(manager_->RootDisplayRecord()->data, o->DisplayRecord());
  GuiComponent::Delete(o);
  EXPECT_EQ(manager_->RootDisplayRecord()->op, 0);
}

}  // namespace
