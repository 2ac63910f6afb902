// Compiled scripts building a small tree with the natives of the component
// tree: slots and mounting, drawing order, focus, navigation links,
// positions and sizes, clipping, colours and event flags; a deleted
// component's handle gives every native its neutral result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "gui/GuiComponent.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "script/ScriptVM.h"
#include "tests/script/CompiledScriptFixture.h"

namespace {

// Declarations compiled ahead of every test's source. Plain answers only clicks; the two KeyDown
// handlers print the key as received (child) or plus 100 (parent), so the printed values show
// which component handled a key and in what order.
const char* const kDeclarations = R"(
class Gui_Component;
extern func Gui_Component NewObject(Interface i);
extern func Gui_Component DeleteComponent(Gui_Component c);
extern func i32x ManagerComponent(Gui_Component c);
extern func i32x Transparent(Gui_Component c);
extern func i32x SetComponentNumber(Gui_Component o, i32x n);
extern func i32x GiveFocus(Gui_Component c);
extern func i32x LockFocus(Gui_Component c);
extern func i32x UnlockFocus(Gui_Component c);
extern func Gui_Component GetFocusComponent();
extern func i32x IsAncestor(Gui_Component c, Gui_Component other);
extern func i32x ForceCallback(Gui_Component c, i32x e, i32x flag);
extern func i32x SetUpComponent(Gui_Component c, Gui_Component other);
extern func i32x SetDownComponent(Gui_Component c, Gui_Component other);
extern func i32x SetLeftComponent(Gui_Component c, Gui_Component other);
extern func i32x SetRightComponent(Gui_Component c, Gui_Component other);
extern func Gui_Component GetUpComponent(Gui_Component c);
extern func Gui_Component GetDownComponent(Gui_Component c);
extern func Gui_Component GetLeftComponent(Gui_Component c);
extern func Gui_Component GetRightComponent(Gui_Component c);
extern func i32x MountComponent(Gui_Component o, Gui_Component c);
extern func i32x MountComponentWithId(Gui_Component o, Gui_Component c, i32x slot);
extern func Gui_Component UnmountComponent(Gui_Component o, i32x slot);
extern func i32x SetColor(Gui_Component c, i32x argb);
extern func i32x SetModulateColor(Gui_Component c, i32x argb);
extern func i32x Clip(Gui_Component c);
extern func i32x Unclip(Gui_Component c);
extern func i32x MoveTo(Gui_Component c, f32x x, f32x y);
extern func i32x Move(Gui_Component c, f32x dx, f32x dy);
extern func i32x StretchTo(Gui_Component c, f32x w, f32x h);
extern func i32x StretchToPixX(Gui_Component c, f32x w);
extern func i32x StretchToPixY(Gui_Component c, f32x h);
extern func i32x Stretch(Gui_Component c, f32x dw, f32x dh);
extern func i32x GoToBackground(Gui_Component o, i32x slot);
extern func i32x GoToForeground(Gui_Component o, i32x slot);
extern func i32x IsObject(Gui_Component c);
extern func i32x IsContainer(Gui_Component c);
extern func f32x AbsPosX(Gui_Component c);
extern func f32x AbsPosY(Gui_Component c);
extern func f32x RelPosX(Gui_Component c);
extern func f32x RelPosY(Gui_Component c);
extern func f32x SizeX(Gui_Component c);
extern func f32x SizeY(Gui_Component c);
extern func i32x IsClipped(Gui_Component c);
extern func i32x IsTransparent(Gui_Component c);
extern func i32x IsFocused(Gui_Component c);
extern func i32x GetModulateColor(Gui_Component c);
extern func Gui_Component GetParent(Gui_Component c);
extern func i32x GetComponentNumber(Gui_Component o);
extern func Gui_Component GetComponent(Gui_Component o, i32x slot);
extern func i32x GetId(Gui_Component c);
extern func i32x GetKeyState(i32x key);
extern func i32x SetCursorPos(i32x x, i32x y);
extern func i32x CatchEvent(Gui_Component c, i32x e);
extern func i32x DebugComponent(Gui_Component c);
extern func Gui_Component NewContainer(Interface i);
extern func i32x SetAlign(Gui_Component c, i32x h, i32x v);
extern func i32x SetScale(Gui_Component c, f32x s);
extern func i32x SetHotspot(Gui_Component c, f32x x, f32x y);
extern func i32x SetXHotspot(Gui_Component c, f32x x);
extern func i32x SetYHotspot(Gui_Component c, f32x y);
extern func f32x GetXHotspot(Gui_Component c);
extern func f32x GetYHotspot(Gui_Component c);
extern func i32x SetOffset(Gui_Component c, f32x x, f32x y);
extern func i32x VAlign(Gui_Component c);
extern func i32x HAlign(Gui_Component c);
extern func i32x GetColor(Gui_Component c);
extern func f32x GetScale(Gui_Component c);
func i32x OnClick(i32x x, i32x y, i32x b) { return 0; }
interface Plain { OnClick MouseClick; }
extern func i32x Gui_Post(Gui_Component target, ..);
func i32x OnParentKey(i32x k, i32x r) { FOO 100 + k; return 1; }
func i32x OnChildKey(i32x k, i32x r) { FOO k; return 1; }
interface ParentKeys { OnParentKey KeyDown; }
interface ChildKeys { OnChildKey KeyDown; }
)";

// Each test calls Start with its own script, runs exported entries and compares what FOO printed;
// manager_ exists only once the script has compiled.
class GuiTreeNativesTest : public CompiledScriptFixture {
protected:
  void TearDown() override {
    // Runs before the fixture's own teardown so the manager goes before the program it is bound
    // to; deleting nullptr is harmless when Start failed or a test already deleted the manager.
    delete manager_;
    CompiledScriptFixture::TearDown();
  }

  bool Start(const std::string& source) {
    // On failure report_ holds the compiler's message, which every ASSERT on Start streams out.
    if (!Compile(kDeclarations, source, "tree")) return false;
    manager_ = new GuiManager();
    manager_->Bind(program_);
    return true;
  }

  // Runs an exported entry; the values it printed, one per element.
  std::vector<std::string> Run(const char* entry) { return RunPrinted(entry); }

  // Every test that calls it has made a GuiObject the root through ManagerComponent.
  GuiObject* Root() const { return static_cast<GuiObject*>(manager_->RootComponent()); }

  GuiManager* manager_ = nullptr;
};

// Each printed value of the entry against what it should be.
void ExpectPrinted(const std::vector<std::string>& printed,
                   const std::vector<std::pair<const char*, const char*>>& cases) {
  // ASSERT stops here on a count mismatch, so the loop never indexes past printed; the first
  // string of each pair labels the failing case.
  ASSERT_EQ(printed.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(printed[i], cases[i].second) << cases[i].first;
}

TEST_F(GuiTreeNativesTest, SlotsMountingAndDrawingOrder) {
  // Slots grow as mounts need them: two after a and b, four after c, so d fits into slot 3. root
  // is never mounted, so its id is -1, and a second mount of a is refused. After GoToBackground(3)
  // and GoToForeground(0), UnmountComponent(1) hands back b, whose id already reads -1; slot 1 is
  // then empty, so the second unmount gives null. b, now outside the tree, is deleted by the
  // script itself.
  ASSERT_TRUE(Start(R"(
var Gui_Component root;
export func void Main() {
  var Gui_Component a;
  var Gui_Component b;
  var Gui_Component c;
  var Gui_Component d;
  root = NewObject(Plain);
  ManagerComponent(root);
  a = NewObject(Plain);
  b = NewObject(Plain);
  c = NewObject(Plain);
  d = NewObject(Plain);
  FOO MountComponent(root, a);
  FOO MountComponent(root, b);
  FOO GetComponentNumber(root);
  FOO MountComponent(root, c);
  FOO GetComponentNumber(root);
  MountComponentWithId(root, d, 3);
  FOO GetId(d);
  FOO GetId(root);
  FOO GetId(GetComponent(root, 2));
  FOO IsAncestor(a, root);
  FOO IsAncestor(root, a);
  FOO GetId(GetParent(b));
  FOO MountComponent(root, a);
  GoToBackground(root, 3);
  GoToForeground(root, 0);
  FOO GetId(UnmountComponent(root, 1));
  FOO GetId(b);
  FOO GetId(UnmountComponent(root, 1));
  FOO IsObject(a);
  FOO IsContainer(a);
  SetComponentNumber(root, 9);
  FOO GetComponentNumber(root);
  DeleteComponent(b);
}
)")) << report_;
  // One expected value per FOO statement in Main, in the same order.
  ExpectPrinted(Run("Main"), {{"first mount", "0"},
                              {"second mount", "1"},
                              {"slots after two", "2"},
                              {"third mount", "2"},
                              {"slots after three", "4"},
                              {"slot given", "3"},
                              {"root is not mounted", "-1"},
                              {"GetComponent", "2"},
                              {"root is a's ancestor", "1"},
                              {"a is not root's", "0"},
                              {"b's parent is the unmounted root", "-1"},
                              {"mounting a mounted child", "-1"},
                              {"unmounted child's slot before", "-1"},
                              {"b after unmounting", "-1"},
                              {"empty slot gives null", "-1"},
                              {"IsObject", "1"},
                              {"IsContainer", "0"},
                              {"slots grown", "9"}});
  GuiObject* root = Root();
  ASSERT_NE(root, nullptr);
  // a, moved to the foreground, heads the hit-test order, and d, sent to the background, ends it.
  EXPECT_EQ(root->Head(), root->GetComponent(0));
  EXPECT_EQ(root->Tail(), root->GetComponent(3));
  EXPECT_EQ(root->GetComponent(1), nullptr);
  manager_->Update();
}

TEST_F(GuiTreeNativesTest, PositionsSizesColoursAndClipping) {
  // MoveTo(10, 10) and two Move(5, 0) give x 20; StretchTo(100, 50) plus Stretch(10, 10) gives 110
  // by 60. a sits at (3, 4) inside o at (20, 10), so its absolute position is (23, 14) while
  // RelPosX still reads 3. SetColor and SetCursorPos print nothing, so they have no expected
  // entry.
  ASSERT_TRUE(Start(R"(
export func void Main() {
  var Gui_Component o;
  var Gui_Component a;
  o = NewObject(Plain);
  a = NewObject(Plain);
  MoveTo(o, 10.0, 10.0);
  Move(o, 5.0, 0.0);
  Move(o, 5.0, 0.0);
  FOO RelPosX(o);
  FOO RelPosY(o);
  StretchTo(o, 100.0, 50.0);
  Stretch(o, 10.0, 10.0);
  FOO SizeX(o);
  FOO SizeY(o);
  StretchToPixX(a, 7.0);
  StretchToPixY(a, 8.0);
  FOO SizeX(a);
  FOO SizeY(a);
  MoveTo(a, 3.0, 4.0);
  MountComponent(o, a);
  FOO AbsPosX(a);
  FOO AbsPosY(a);
  FOO RelPosX(a);
  SetModulateColor(a, 1627389951);
  FOO GetModulateColor(a);
  SetColor(o, 255);
  Clip(o);
  FOO IsClipped(o);
  Unclip(o);
  FOO IsClipped(o);
  Transparent(a);
  FOO IsTransparent(a);
  FOO IsTransparent(o);
  FOO GetKeyState(65);
  SetCursorPos(1, 2);
  DeleteComponent(o);
}
)")) << report_;
  ExpectPrinted(Run("Main"), {{"Move twice after MoveTo: x", "20.000000"},
                              {"y", "10.000000"},
                              {"Stretch after StretchTo: width", "110.000000"},
                              {"height", "60.000000"},
                              {"StretchToPixX", "7.000000"},
                              {"StretchToPixY", "8.000000"},
                              {"mounted: absolute x", "23.000000"},
                              {"absolute y", "14.000000"},
                              {"relative x kept", "3.000000"},
                              {"own modulation", "1627389951"},
                              {"Clip", "1"},
                              {"Unclip", "0"},
                              {"Transparent", "1"},
                              {"Opaque by default", "0"},
                              {"no keyboard", "0"}});
  manager_->Update();
  // Deleting o took the mounted a with it, so after Update nothing is left alive.
  EXPECT_EQ(manager_->LiveCount(), 0);
}

TEST_F(GuiTreeNativesTest, FocusNavigationAndEventFlags) {
  // GiveFocus(b) while a holds the lock leaves focus on a; after UnlockFocus it moves.
  // GiveFocus(root) fails and is logged because root is not mounted anywhere. b has no down link
  // of its own, so GetDownComponent(b) falls back to its parent root's link to a. GetParent(root)
  // is null, so passing it clears a's right link. For b, flag 2 after flag 1 leaves event 8
  // unforced, and event 22 is refused with a log line.
  ASSERT_TRUE(Start(R"(
var Gui_Component root;
var Gui_Component a;
var Gui_Component b;
export func void Main() {
  root = NewObject(Plain);
  ManagerComponent(root);
  a = NewObject(Plain);
  b = NewObject(Plain);
  MountComponent(root, a);
  MountComponent(root, b);
  FOO IsFocused(GetFocusComponent());
  GiveFocus(a);
  FOO GetId(GetFocusComponent());
  FOO IsFocused(a);
  LockFocus(a);
  GiveFocus(b);
  FOO GetId(GetFocusComponent());
  UnlockFocus(a);
  GiveFocus(b);
  FOO GetId(GetFocusComponent());
  FOO IsFocused(a);
  GiveFocus(root);
  SetRightComponent(a, b);
  SetDownComponent(root, a);
  FOO GetId(GetRightComponent(a));
  FOO GetId(GetDownComponent(b));
  FOO GetId(GetUpComponent(a));
  SetRightComponent(a, GetParent(root));
  FOO GetId(GetRightComponent(a));
  SetLeftComponent(a, b);
  SetUpComponent(b, a);
  FOO GetId(GetLeftComponent(a));
  FOO GetId(GetUpComponent(b));
  ForceCallback(a, 8, 1);
  CatchEvent(a, 9);
  ForceCallback(b, 8, 1);
  ForceCallback(b, 8, 2);
  ForceCallback(b, 22, 1);
}
)")) << report_;
  // IsFocused prints the flag's value, 2, not 1.
  ExpectPrinted(Run("Main"), {{"nothing focused: null", "0"},
                              {"GiveFocus", "0"},
                              {"IsFocused gives the flag", "2"},
                              {"locked focus stays", "0"},
                              {"unlocked focus moves", "1"},
                              {"a lost it", "0"},
                              {"own right link", "1"},
                              {"parent's down link", "0"},
                              {"no link anywhere", "-1"},
                              {"a null target clears the link", "-1"},
                              {"left link", "1"},
                              {"up link", "0"}});
  EXPECT_NE(log_.find("GiveFocus: component"), std::string::npos) << "an unmounted root";
  EXPECT_NE(log_.find("ForceCallback: there is no event 22"), std::string::npos);
  GuiObject* root = Root();
  ASSERT_NE(root, nullptr);
  GuiComponent* a = root->GetComponent(0);
  GuiComponent* b = root->GetComponent(1);
  // a keeps both its forced event 8 and its caught event 9.
  EXPECT_TRUE(a->EventFlags(8) & GuiComponent::kEventForced);
  EXPECT_TRUE(a->EventFlags(9) & GuiComponent::kEventCaught);
  EXPECT_FALSE(b->EventFlags(8) & GuiComponent::kEventForced) << "a flag other than 1 clears";
}

TEST_F(GuiTreeNativesTest, AForcedHandlerRunsAfterTheChildHandledTheEvent) {
  // Every post targets root, yet the child's 2 comes before the forced parent's 102: the focused
  // child handles the key first and the forced root's handler runs afterwards.
  ASSERT_TRUE(Start(R"(
export func void Main() {
  var Gui_Component root;
  var Gui_Component a;
  root = NewObject(ParentKeys);
  a = NewObject(ChildKeys);
  ManagerComponent(root);
  MountComponent(root, a);
  GiveFocus(a);
  Gui_Post(root, 9, 1, 0);
  ForceCallback(root, 9, 1);
  Gui_Post(root, 9, 2, 0);
  ForceCallback(root, 9, 0);
  Gui_Post(root, 9, 3, 0);
}
)")) << report_;
  // Key 1: the focused child only; key 2: child then the forced parent;
  // key 3: the bit cleared again.
  ExpectPrinted(Run("Main"),
                {{"child", "1"}, {"child", "2"}, {"forced parent", "102"}, {"child", "3"}});
}

TEST_F(GuiTreeNativesTest, ContainersKeepTheirPlacementAndColour) {
  // A new container starts with colour -1 and scale 1. Its offset of (7, 8) does not change
  // AbsPosX, which reads root's x of 10. Mounting root into c fails with a log line because a
  // container holds no children, and the container-only HAlign and GetScale give 0 for an object.
  ASSERT_TRUE(Start(R"(
var Gui_Component root;
export func void Main() {
  var Gui_Component c;
  root = NewObject(Plain);
  ManagerComponent(root);
  c = NewContainer(Plain);
  FOO IsContainer(c);
  FOO IsObject(c);
  FOO GetColor(c);
  FOO GetScale(c);
  SetAlign(c, 1, 2);
  FOO HAlign(c);
  FOO VAlign(c);
  SetScale(c, 2.5);
  FOO GetScale(c);
  SetHotspot(c, 3.0, 4.0);
  FOO GetXHotspot(c);
  FOO GetYHotspot(c);
  SetXHotspot(c, 5.0);
  SetYHotspot(c, 6.0);
  FOO GetXHotspot(c);
  FOO GetYHotspot(c);
  SetColor(c, 255);
  FOO GetColor(c);
  SetOffset(c, 7.0, 8.0);
  MoveTo(root, 10.0, 0.0);
  FOO MountComponent(root, c);
  FOO AbsPosX(c);
  FOO MountComponent(c, root);
  FOO HAlign(root);
  FOO GetScale(root);
}
)")) << report_;
  ExpectPrinted(Run("Main"), {{"IsContainer", "1"},
                              {"IsObject", "0"},
                              {"colour starts white", "-1"},
                              {"scale starts at one", "1.000000"},
                              {"HAlign", "1"},
                              {"VAlign", "2"},
                              {"SetScale", "2.500000"},
                              {"SetHotspot x", "3.000000"},
                              {"SetHotspot y", "4.000000"},
                              {"SetXHotspot", "5.000000"},
                              {"SetYHotspot", "6.000000"},
                              {"SetColor", "255"},
                              {"mounted in the object", "0"},
                              {"moved with it", "10.000000"},
                              {"a container holds no children", "-1"},
                              {"HAlign of an object", "0"},
                              {"GetScale of an object", "0.000000"}});
  EXPECT_NE(log_.find("MountComponent: component"), std::string::npos);
  EXPECT_NE(log_.find("is not a container"), std::string::npos);
  ASSERT_NE(Root(), nullptr);
  // No native in the declarations reads the offset back, so it is checked on the C++ side.
  auto* c = static_cast<GuiContainer*>(Root()->GetComponent(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->OffsetX(), 7.0f);
  EXPECT_EQ(c->OffsetY(), 8.0f);
}

TEST_F(GuiTreeNativesTest, TheDebugComponentIsDestroyedWithTheManager) {
  // Main's 77 comes from Destroy while DeleteComponent runs inside the entry. Second leaves a new
  // debug component alive, so only deleting the manager destroys it, and that print, made outside
  // any Run, lands in the log instead.
  ASSERT_TRUE(Start(R"(
func i32x OnDestroy() { FOO 77; return 0; }
interface Ending { OnDestroy Destroy; }
var Gui_Component gone;
export func void Main() {
  gone = NewObject(Ending);
  DebugComponent(gone);
  DeleteComponent(gone);
}
export func void Second() { DebugComponent(NewObject(Ending)); }
)")) << report_;
  ExpectPrinted(Run("Main"), {{"the deleted one's Destroy", "77"}});
  manager_->Update();
  EXPECT_EQ(manager_->DebugComponent(), nullptr) << "a deleted debug component is forgotten";
  Run("Second");
  ASSERT_NE(manager_->DebugComponent(), nullptr);
  LogCapture log;
  delete manager_;
  // Nulled so that TearDown does not delete the manager a second time.
  manager_ = nullptr;
  EXPECT_NE(log.text.find("Sortie: 77"), std::string::npos) << log.text;
}

TEST_F(GuiTreeNativesTest, AStaleHandleGivesNeutralResults) {
  // Make deletes c, and Update runs before Use, so every native in Use sees a stale handle.
  // Getters give -1 for components and ids, 0 for numbers and flags and 0.0 for floats; setters
  // change nothing, several of them logging the component. SetRightComponent(live, c) with the
  // stale target leaves live without a right link, so GetRightComponent(live) prints -1.
  ASSERT_TRUE(Start(R"(
var Gui_Component c;
var Gui_Component live;
export func void Make() {
  c = NewObject(Plain);
  live = NewObject(Plain);
  DeleteComponent(c);
}
export func void Use() {
  FOO MountComponent(c, live);
  FOO MountComponent(live, c);
  FOO GetComponentNumber(c);
  FOO GetId(c);
  FOO IsAncestor(c, live);
  FOO IsObject(c);
  FOO IsContainer(c);
  FOO RelPosX(c);
  FOO SizeY(c);
  FOO IsClipped(c);
  FOO IsTransparent(c);
  FOO IsFocused(c);
  FOO GetModulateColor(c);
  FOO GetId(GetParent(c));
  FOO GetId(GetUpComponent(c));
  FOO GetId(UnmountComponent(c, 0));
  SetComponentNumber(c, 4);
  MountComponentWithId(c, live, 0);
  GiveFocus(c);
  LockFocus(c);
  ForceCallback(c, 8, 1);
  CatchEvent(c, 8);
  SetRightComponent(live, c);
  SetRightComponent(c, live);
  SetColor(c, 1);
  SetModulateColor(c, 1);
  Clip(c);
  MoveTo(c, 1.0, 1.0);
  Move(c, 1.0, 1.0);
  StretchTo(c, 1.0, 1.0);
  Stretch(c, 1.0, 1.0);
  StretchToPixX(c, 1.0);
  GoToForeground(c, 0);
  FOO GetId(GetRightComponent(live));
  FOO GetScale(c);
  FOO VAlign(c);
  SetHotspot(c, 1.0, 1.0);
  DeleteComponent(live);
}
export func void Debug() { DebugComponent(c); }
)")) << report_;
  Run("Make");
  manager_->Update();
  ExpectPrinted(Run("Use"), {{"MountComponent into it", "-1"},
                             {"MountComponent of it", "-1"},
                             {"GetComponentNumber", "0"},
                             {"GetId", "-1"},
                             {"IsAncestor", "0"},
                             {"IsObject", "0"},
                             {"IsContainer", "0"},
                             {"RelPosX", "0.000000"},
                             {"SizeY", "0.000000"},
                             {"IsClipped", "0"},
                             {"IsTransparent", "0"},
                             {"IsFocused", "0"},
                             {"GetModulateColor", "0"},
                             {"GetParent", "-1"},
                             {"GetUpComponent", "-1"},
                             {"UnmountComponent", "-1"},
                             {"a stale target sets no link", "-1"},
                             {"GetScale", "0.000000"},
                             {"VAlign", "0"}});
  // The log line names the refusing native after the Gui prefix; two of the refused setters are
  // checked here.
  EXPECT_NE(log_.find("Gui: SetRightComponent: component"), std::string::npos);
  EXPECT_NE(log_.find("Gui: StretchTo: component"), std::string::npos);
  {
    LogCapture log;
    // Debug runs outside Run under its own capture; the stale handle is refused and no debug
    // component is set.
    program_->Call("Debug", 0, nullptr, nullptr);
    EXPECT_NE(log.text.find("Gui: DebugComponent: component"), std::string::npos);
  }
  EXPECT_EQ(manager_->DebugComponent(), nullptr);
  manager_->Update();
  // live was deleted at the end of Use, so none remains.
  EXPECT_EQ(manager_->LiveCount(), 0);
}

}  // namespace
