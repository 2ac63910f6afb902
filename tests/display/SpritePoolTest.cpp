// Sprite pool: slot taking, creation and release chains, the dirty lists and
// the order of rebuilds.
#include <algorithm>

#include "DisplayTestSupport.h"
#include "tests/core/LogCapture.h"

using SpritePoolTest = EngineFixture;

TEST_F(SpritePoolTest, LowestFreeSlotIsTakenAndReused) {
  TestSprite* a = NewTestSprite("a");
  TestSprite* b = NewTestSprite("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Slot(), 0);
  EXPECT_EQ(b->Slot(), 1);
  EXPECT_EQ(engine.SpriteCount(), 2);
  EXPECT_EQ(engine.SpriteBitmap()->Words()[0], 0x3u);
  EXPECT_EQ(engine.SpriteAt(1), b);

  engine.DeleteSprite(a);
  EXPECT_EQ(engine.SpriteCount(), 1);
  EXPECT_EQ(engine.SpriteAt(0), nullptr);
  EXPECT_EQ(engine.SpriteBitmap()->Words()[0], 0x2u);
  TestSprite* c = NewTestSprite("c");
  EXPECT_EQ(c->Slot(), 0);
  EXPECT_EQ(engine.SpriteCount(), 2);
}

TEST_F(SpritePoolTest, CreationChainRunsAtOnceAndReleaseChainBeforeDeletion) {
  TestSprite* a = NewTestSprite("a");
  ASSERT_NE(a, nullptr);
  // The vertex shader is made at once (a fixed-function shader needs no
  // device work) and the mesh drawn from memory needs no upload: nothing is
  // recorded, but the shader's handle is the screen vertex format.
  EXPECT_TRUE(renderer.Calls().empty());
  auto* shader = static_cast<VertexShaderDesc*>(a->CreationChain()->data);
  EXPECT_EQ(shader->handle, kVertexFormatScreen);
  // Its release chain deletes the shader before the sprite goes.
  engine.DeleteSprite(a);
  EXPECT_EQ(engine.SpriteCount(), 0);
}

TEST(SpritePoolFull, TheScanStopsAtTheCapacity) {
  RecordingGraphic renderer;
  MenuEngine engine;
  ASSERT_TRUE(engine.Init(&renderer, ViewportDesc(), 1, 33, 32, 10.0f, 3000.0f, 1));
  std::vector<DisplayObject*> sprites;
  for (int i = 0; i < 33; ++i) {
    const int32_t slot = engine.FindFreeSpriteSlot();
    ASSERT_EQ(slot, i);
    sprites.push_back(engine.StoreSprite(new (&engine.Block()) TestSprite(&engine, slot), true));
  }
  // The second bitmap word still has 31 clear bits past the capacity.
  EXPECT_EQ(engine.SpriteBitmap()->Words()[1], 0x1u);
  EXPECT_EQ(engine.FindFreeSpriteSlot(), -1);
  engine.DeleteSprite(sprites[17]);
  EXPECT_EQ(engine.FindFreeSpriteSlot(), 17);
}

TEST_F(SpritePoolTest, SpritesNotHeldByTheirSlotAreRefused) {
  LogCapture log;
  TestSprite* a = NewTestSprite("a");
  // A second object claiming the same slot is not stored (and is deleted).
  EXPECT_EQ(engine.StoreSprite(new (&engine.Block()) TestSprite(&engine, a->Slot()), false),
            nullptr);
  EXPECT_EQ(engine.SpriteAt(0), a);
  EXPECT_EQ(engine.StoreSprite(new (&engine.Block()) TestSprite(&engine, 64), false), nullptr);

  // A sprite of another engine in the same slot number is not deleted here.
  RecordingGraphic otherRenderer;
  MenuEngine other;
  ASSERT_TRUE(other.Init(&otherRenderer, ViewportDesc(), 1, 4, 32, 10.0f, 3000.0f, 1));
  auto* foreign = other.StoreSprite(new (&other.Block()) TestSprite(&other, 0), false);
  engine.DeleteSprite(foreign);
  EXPECT_EQ(engine.SpriteAt(0), a);
  EXPECT_EQ(other.SpriteAt(0), foreign);
  EXPECT_EQ(engine.SpriteCount(), 1);
  EXPECT_EQ(log.lines, 3);
  engine.DeleteSprite(nullptr);
}

TEST_F(SpritePoolTest, QueuedSpritesRebuildNewestFirstAndOnce) {
  TestSprite* a = NewTestSprite("a");
  TestSprite* b = NewTestSprite("b");
  TestSprite* c = NewTestSprite("c");
  a->SetArea(1);
  b->SetArea(1);
  c->SetArea(1);
  a->SetArea(2);  // already queued: not again
  EXPECT_EQ(engine.DirtyCount(), 3);
  EXPECT_EQ(a->IsDirty(), 1);
  engine.Update();
  EXPECT_EQ(RebuildLog(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(engine.DirtyCount(), 0);
  EXPECT_EQ(a->IsDirty(), 0);

  // Nothing queued: nothing rebuilt. A change after the update queues again.
  RebuildLog().clear();
  engine.Update();
  EXPECT_TRUE(RebuildLog().empty());
  b->SetArea(3);
  engine.Update();
  EXPECT_EQ(RebuildLog(), (std::vector<std::string>{"b"}));
}

TEST_F(SpritePoolTest, DeletedSpritesAreSkippedAndRetakenSlotsRebuildTheNewSprite) {
  TestSprite* a = NewTestSprite("a");
  TestSprite* b = NewTestSprite("b");
  a->SetArea(1);
  b->SetArea(1);
  engine.DeleteSprite(a);
  engine.Update();
  EXPECT_EQ(RebuildLog(), (std::vector<std::string>{"b"}));

  RebuildLog().clear();
  b->SetArea(2);
  engine.DeleteSprite(b);
  TestSprite* d = NewTestSprite("d");  // takes slot 0; slot 1 queued and empty
  ASSERT_EQ(d->Slot(), 0);
  TestSprite* e = NewTestSprite("e");  // takes slot 1, not dirty itself
  ASSERT_EQ(e->Slot(), 1);
  engine.Update();
  EXPECT_EQ(RebuildLog(), (std::vector<std::string>{"e"}));
}

TEST(SpriteDirtyList, ChurnWithinOneFrameStaysInsideTheList) {
  // Sprites made, changed and deleted again and again before one update
  // queue their slots again and again; the list keeps within its size, and
  // the update rebuilds only sprites alive then (a retaken slot may still be
  // queued more than once).
  RebuildLog().clear();
  RecordingGraphic renderer;
  MenuEngine engine;
  ASSERT_TRUE(engine.Init(&renderer, ViewportDesc(), 1, 4, 32, 10.0f, 3000.0f, 1));
  auto make = [&](const std::string& name) {
    const int32_t slot = engine.FindFreeSpriteSlot();
    return static_cast<TestSprite*>(
        engine.StoreSprite(new (&engine.Block()) TestSprite(&engine, slot, name), false));
  };
  TestSprite* keep = make("keep");
  keep->SetArea(0);
  for (int i = 0; i < 100; ++i) {
    TestSprite* t = make("temp");
    t->SetArea(1);
    engine.DeleteSprite(t);
    ASSERT_LE(engine.DirtyCount(), 4);
  }
  TestSprite* last = make("last");
  last->SetArea(1);
  engine.Update();
  ASSERT_GE(RebuildLog().size(), 2u);
  EXPECT_EQ(RebuildLog().front(), "last");
  EXPECT_EQ(RebuildLog().back(), "keep");
  EXPECT_EQ(std::count(RebuildLog().begin(), RebuildLog().end(), "keep"), 1);
  EXPECT_EQ(std::count(RebuildLog().begin(), RebuildLog().end(), "temp"), 0);
}
