// Containers showing one sprite of the menu engine: the container's display
// record runs the sprite's list, the sprite follows the container's
// placement and is rebuilt after each change, and the container deletes the
// sprites it owns through the menu engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "display/Sprite2D.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "render/GraphicCommand.h"
#include "tests/core/LogCapture.h"
#include "tests/display/SpriteTestSupport.h"

namespace {

// The fixture builds a root object with the container mounted in its first free slot, and makes
// the root the GUI's root component.
struct GuiContainerTest : EngineFixture {
  // Declared after the engine: the manager (and its containers) go first.
  GuiManager gui;
  GuiObject* root = nullptr;
  GuiContainer* box = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    root = CreateGuiComponent<GuiObject>(gui);
    box = CreateGuiComponent<GuiContainer>(gui);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(root->MountFirstFree(box), 0);
    gui.SetRootComponent(root);
  }
  // What the renderer does when the GUI's chain runs.
  int Draws() {
    // Earlier calls are cleared first, so the count covers only this run of the root display
    // record; only calls whose name starts with "DrawMesh" are counted.
    renderer.ClearCalls();
    renderer.Execute(gui.RootDisplayRecord());
    const auto& calls = renderer.Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
      return c.rfind("DrawMesh", 0) == 0;
    }));
  }
};

TEST_F(GuiContainerTest, TheContainerDrawsItsSpriteWhileShown) {
  // An op of 0 marks an inert record: running it draws nothing.
  EXPECT_EQ(box->DisplayRecord()->op, 0);  // nothing to draw yet
  TestSprite* sprite = NewTestSprite("s");
  ASSERT_NE(sprite, nullptr);
  sprite->SetArea(0);
  engine.Update();
  box->AttachSprite(sprite);
  EXPECT_EQ(sprite->Container(), box);
  // Attaching turns the record into a GC_Call on the sprite's display list, so running the GUI
  // chain draws the sprite exactly once.
  EXPECT_EQ(box->DisplayRecord()->op, GC_Call);
  EXPECT_EQ(box->DisplayRecord()->data, sprite->DisplayList());
  EXPECT_EQ(Draws(), 1);

  // Setting the hidden flag takes effect only through UpdateVisibility; the record then returns to
  // op 0 until the flag is cleared and visibility updated again.
  box->SetFlags(box->Flags() | GuiComponent::kFlagHidden);
  box->UpdateVisibility();
  EXPECT_EQ(box->DisplayRecord()->op, 0);
  EXPECT_EQ(Draws(), 0);
  box->SetFlags(box->Flags() & ~GuiComponent::kFlagHidden);
  box->UpdateVisibility();
  EXPECT_EQ(Draws(), 1);

  // Attached while hidden: the record stays inert.
  GuiContainer* other = CreateGuiComponent<GuiContainer>(gui);
  other->SetFlags(other->Flags() | GuiComponent::kFlagHidden);
  TestSprite* second = NewTestSprite("t");
  other->AttachSprite(second);
  EXPECT_EQ(other->DisplayRecord()->op, 0);
  // While hidden, the record already holds the sprite's list even though its op stays 0.
  EXPECT_EQ(other->DisplayRecord()->data, second->DisplayList());
}

TEST_F(GuiContainerTest, EveryChangeOfPlacementRebuildsTheSpriteOnce) {
  TestSprite* sprite = NewTestSprite("s");
  box->AttachSprite(sprite);
  engine.Update();
  // The cases run in order on the same container, so each one starts from the state the previous
  // one left; the "same" cases repeat the value just set and must not mark the sprite dirty.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool rebuilt;
  };
  const Case cases[] = {
      {"move", [&] { box->MoveTo(5, 6); }, true},
      {"parent move", [&] { root->MoveBy(1, 1); }, true},
      {"width", [&] { box->StretchToPixX(40); }, true},
      {"height", [&] { box->StretchToPixY(30); }, true},
      {"clip", [&] { box->Clip(); }, true},
      {"unclip", [&] { box->Unclip(); }, true},
      {"colour", [&] { box->SetColor(0xFF00FF00u); }, true},
      {"parent colour", [&] { root->SetColor(0xFF0000FFu); }, true},
      {"modulation", [&] { box->SetModulateColor(0x80FFFFFFu); }, true},
      {"same modulation", [&] { box->SetModulateColor(0x80FFFFFFu); }, false},
      {"parent modulation", [&] { root->SetModulateColor(0xFF808080u); }, true},
      {"same parent modulation", [&] { root->SetModulateColor(0xFF808080u); }, false},
      {"scale", [&] { box->SetScale(2.0f); }, true},
      {"same scale", [&] { box->SetScale(2.0f); }, false},
      {"hotspot x", [&] { box->SetXHotspot(3.0f); }, true},
      {"hotspot y", [&] { box->SetYHotspot(4.0f); }, true},
      {"h align", [&] { box->SetHAlign(1); }, true},
      {"v align", [&] { box->SetVAlign(2); }, true},
      {"offset", [&] { box->SetOffset(1.0f, 2.0f); }, false},
      {"parent clip", [&] { root->Clip(); root->StretchToPixX(300); }, true},
  };
  // For each change, the rebuild log is cleared, the dirty flag is read right after the change,
  // and then one Update must rebuild the sprite exactly once when dirty, and never otherwise.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RebuildLog().clear();
    c.change();
    EXPECT_EQ(sprite->IsDirty() != 0, c.rebuilt);
    engine.Update();
    EXPECT_EQ(RebuildLog().size(), c.rebuilt ? 1u : 0u);
  }
  SpritePlacement p = box->Placement();
  // The box's MoveTo(5, 6) plus the parent's later MoveBy(1, 1) gives 6 and 7.
  EXPECT_EQ(p.x, 6.0f);
  EXPECT_EQ(p.y, 7.0f);
  EXPECT_EQ(p.width, 40.0f);
  EXPECT_EQ(p.height, 30.0f);
  EXPECT_EQ(p.scale, 2.0f);
  EXPECT_EQ(p.hotspotX, 3.0f);
  EXPECT_EQ(p.hotspotY, 4.0f);
  EXPECT_EQ(p.hAlign, 1);
  EXPECT_EQ(p.vAlign, 2);
  EXPECT_EQ(p.offsetX, 1.0f);
  EXPECT_EQ(p.offsetY, 2.0f);
  EXPECT_EQ(p.colour, 0xFF0000FFu);  // the parent's SetColor came last
  EXPECT_EQ(p.finalModulate, box->GetFinalModulate());
  // The box's own clipping was turned off in the "unclip" case; its clip rectangle still comes
  // from the clipping parent.
  EXPECT_EQ(p.clip, 0);
  float rect[4];
  box->ClipRectangle(rect);
  EXPECT_EQ(rect[2], 301.0f);  // the parent's clip: at x 1, 300 wide
}

// Combines the container fixture with the font glyphs, which provide the material the text sprite
// draws with.
struct GuiContainerTextTest : GuiContainerTest, FontGlyphs {};

TEST_F(GuiContainerTextTest, ATextSpriteFollowsItsContainer) {
  Sprite2D* text = engine.NewSprite2D();
  ASSERT_NE(text, nullptr);
  text->SetMaterial(&font.material);
  // The box is sized and placed before the sprite is attached, and the text is set after it, so
  // the first Update lays the text out inside the placed box.
  box->StretchToPixX(100);
  box->StretchToPixY(20);
  box->MoveTo(30, 40);
  box->AttachSprite(text);
  text->SetText("AB");
  engine.Update();
  const float x0 = text->VertexX(0);
  const float y0 = text->VertexY(0);
  root->MoveBy(10, 5);
  engine.Update();
  // Moving the parent by 10 shifts the first vertex by exactly 10 in x; y is only checked for
  // change, not for an amount.
  EXPECT_FLOAT_EQ(text->VertexX(0), x0 + 10.0f);
  EXPECT_NE(text->VertexY(0), y0);
  EXPECT_GT(Draws(), 0);
}

TEST_F(GuiContainerTest, TheContainerOwnsItsSprite) {
  TestSprite* first = NewTestSprite("a");
  const int32_t firstSlot = first->Slot();
  box->AttachSprite(first);
  // The same sprite again changes nothing.
  box->AttachSprite(first);
  // Attaching the sprite the box already holds leaves it alive in its engine slot.
  EXPECT_EQ(engine.SpriteAt(firstSlot), first);

  // A new sprite replaces the old one, which the engine deletes.
  TestSprite* second = NewTestSprite("b");
  renderer.ClearCalls();
  box->AttachSprite(second);
  // The replaced sprite's engine slot is empty right after the new attach.
  EXPECT_EQ(engine.SpriteAt(firstSlot), nullptr);
  EXPECT_EQ(box->DisplayRecord()->data, second->DisplayList());

  // A sprite held by another container is refused.
  GuiContainer* other = CreateGuiComponent<GuiContainer>(gui);
  {
    LogCapture log;
    other->AttachSprite(second);
    // The refusal writes exactly one log line and leaves the sprite with its first container.
    EXPECT_EQ(log.lines, 1);
  }
  EXPECT_EQ(other->Sprite(), nullptr);
  EXPECT_EQ(second->Container(), box);

  // Deleting the container deletes its sprite.
  const int32_t secondSlot = second->Slot();
  // The box is unmounted from the root before it is deleted, and the pointer is cleared so nothing
  // later in the test reaches the deleted object.
  root->Unmount(box->Slot());
  GuiComponent::Delete(box);
  box = nullptr;
  EXPECT_EQ(engine.SpriteAt(secondSlot), nullptr);

  // Null detaches and deletes.
  TestSprite* third = NewTestSprite("c");
  const int32_t thirdSlot = third->Slot();
  other->AttachSprite(third);
  // Attaching null deletes the held sprite and returns the record to op 0.
  other->AttachSprite(nullptr);
  EXPECT_EQ(engine.SpriteAt(thirdSlot), nullptr);
  EXPECT_EQ(other->DisplayRecord()->op, 0);
}

// A clips, B inside it does not, the container C inside B clips: every
// change of A's rectangle or of its clipping reaches C's rectangle and
// rebuilds C's sprite, through the object that does not clip.
TEST_F(GuiContainerTest, ClipChangesAboveReachEveryDescendant) {
  // Root is A, b is B and c is C: three levels, with the middle object not clipping at the start.
  GuiObject* b = CreateGuiComponent<GuiObject>(gui);
  GuiContainer* c = CreateGuiComponent<GuiContainer>(gui);
  ASSERT_TRUE(b != nullptr && c != nullptr);
  gui.SetScreenSize(640, 480);
  ASSERT_GE(root->MountFirstFree(b), 0);
  ASSERT_GE(b->MountFirstFree(c), 0);
  root->StretchToPixX(200);
  root->StretchToPixY(200);
  root->Clip();
  b->MoveTo(10, 10);
  b->StretchToPixX(50);
  b->StretchToPixY(50);
  c->MoveTo(20, 20);
  c->StretchToPixX(300);
  c->StretchToPixY(300);
  c->Clip();
  TestSprite* sprite = NewTestSprite("c");
  c->AttachSprite(sprite);
  float rect[4];
  c->ClipRectangle(rect);
  // C's origin is 20 + 10 = 30 and its own right edge is 30 + 300 = 330, but A clips at 200; the
  // rectangle reads left, top, right, bottom.
  EXPECT_EQ(rect[2], 200.0f);
  engine.Update();

  struct Case {
    const char* what;
    std::function<void()> change;
    float expect[4];
  };
  // Each case builds on the previous one. Trace "B clips": B sits at 15, 10 after its move and is
  // 50 wide and tall, so its edges 65 and 60 cut C's rectangle to 35, 30, 65, 60. "A moves" then
  // shifts B and C by 10, giving 45 and 75.
  const Case cases[] = {
      {"A narrower", [&] { root->StretchToPixX(100); }, {30, 30, 100, 200}},
      {"A lower", [&] { root->StretchToPixY(120); }, {30, 30, 100, 120}},
      {"A unclips", [&] { root->Unclip(); }, {30, 30, 330, 330}},
      {"A clips again", [&] { root->Clip(); }, {30, 30, 100, 120}},
      {"B unclipped moves", [&] { b->MoveBy(5, 0); }, {35, 30, 100, 120}},
      {"B clips", [&] { b->Clip(); }, {35, 30, 65, 60}},
      {"A moves", [&] { root->MoveTo(10, 0); }, {45, 30, 75, 60}},
      {"B unclips", [&] { b->Unclip(); }, {45, 30, 110, 120}},
      {"C unclips", [&] { c->Unclip(); }, {10, 0, 110, 120}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RebuildLog().clear();
    k.change();
    // Even changes that reach C only through the unclipped B must mark the sprite dirty and cost
    // exactly one rebuild.
    EXPECT_TRUE(sprite->IsDirty());
    engine.Update();
    EXPECT_EQ(RebuildLog().size(), 1u);
    c->ClipRectangle(rect);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], k.expect[i]) << i;
  }
}

}  // namespace
