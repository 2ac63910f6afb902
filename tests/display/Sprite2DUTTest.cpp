// Sprite2DUT: texts laid out in local units (y up) and placed in the 2D
// layer's world space by scale x offset x rotation x position.
#include <cmath>

#include "SpriteTestSupport.h"
#include "display/Sprite2DUT.h"
#include "render/MeshBuffer.h"
#include "tests/core/LogCapture.h"

namespace {

struct Sprite2DUTTest : EngineFixture, FontGlyphs {
  TestContainer container;
  Sprite2DUT* sprite = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    sprite = engine.NewSprite2DUT();
    ASSERT_NE(sprite, nullptr);
    sprite->SetMaterial(&font.material);
    // Container at (100, 50), 200 x 40, hotspot (7, 3); the viewport is
    // 600 high.
    container.placement.x = 100;
    container.placement.y = 50;
    container.placement.width = 200;
    container.placement.height = 40;
    container.placement.hotspotX = 7;
    container.placement.hotspotY = 3;
    sprite->SetContainer(&container);
  }
  void Show(const char* text) {
    sprite->SetText(text);
    engine.Update();
  }
  Vector3 World(float x, float y) const { return sprite->WorldMatrix().TransformPoint(Vector3(x, y, 0)); }
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

}  // namespace

TEST_F(Sprite2DUTTest, UnrotatedTextStartsAtTheContainersCorner) {
  Show("AB");
  // Local quads: x from 0, y from 0 down to -height.
  EXPECT_FLOAT_EQ(sprite->VertexX(4), 10.0f);
  EXPECT_FLOAT_EQ(sprite->VertexY(6), -12.0f);
  EXPECT_FLOAT_EQ(sprite->AlignmentX(), 0.0f);
  EXPECT_FLOAT_EQ(sprite->PositionX(), 107.0f);
  EXPECT_FLOAT_EQ(sprite->PositionY(), 547.0f);
  // The hotspot is not added: the top-left corner is at the container's
  // position (screen y 50 is world y 550).
  ExpectNear(World(0, 0), Vector3(100, 550, 0), "corner");
  ExpectNear(World(22, -12), Vector3(122, 538, 0), "far corner");
  // The display list loads the world matrix before the line.
  EXPECT_EQ(sprite->DisplayRecord(3)->op, GC_LoadWorldMatrix);
  EXPECT_EQ(sprite->DisplayRecord(3)->data, &sprite->WorldMatrix());
  EXPECT_EQ(sprite->DisplayRecord(3)->next, sprite->LineRecord(0));
  EXPECT_EQ(sprite->LineRecord(0)->op, GC_DrawIndexedList);
  const uint16_t expected[6] = {0, 3, 2, 0, 1, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sprite->Indices()[i], expected[i]);
  // Its fill mode is its own record's.
  sprite->SetFillMode(2);
  renderer.ClearCalls();
  renderer.Execute(sprite->DisplayList());
  EXPECT_EQ(LinesWith("SetFillMode"), std::vector<std::string>{"SetFillMode 2"});
}

TEST_F(Sprite2DUTTest, AlignmentGoesIntoTheMatrix) {
  container.placement.hAlign = 1;  // 120 wide in 200: 40 to the right
  container.placement.vAlign = 3;  // 16 high (CR's line) stretched to 40
  Show("CCCCCC");
  EXPECT_FLOAT_EQ(sprite->AlignmentX(), 40.0f);
  EXPECT_FLOAT_EQ(sprite->XScale(), 1.0f);
  EXPECT_FLOAT_EQ(sprite->YScale(), 40.0f / 16.0f);
  // Vertices are not moved; the matrix places them.
  EXPECT_FLOAT_EQ(sprite->VertexX(0), 0.0f);
  ExpectNear(World(0, 0), Vector3(140, 550, 0), "corner");
  ExpectNear(World(0, -16), Vector3(140, 510, 0), "stretched");
}

TEST_F(Sprite2DUTTest, RotationTurnsAboutTheHotspot) {
  Show("AB");
  const float a = 0.2f, b = 0.3f, c = 0.4f;
  sprite->Rotate(a, b, c);
  engine.Update();
  // The hotspot (local (7, -3)) stays at its place whatever the turn.
  ExpectNear(World(7, -3), Vector3(107, 547, 0), "hotspot");
  // Z first, then Y, then X, as the rows of each give them.
  const Vector3 v(1.0f, 2.0f, 3.0f);
  auto turnZ = [&](Vector3 p) { return Vector3(p.x * std::cos(c) + p.y * std::sin(c), -p.x * std::sin(c) + p.y * std::cos(c), p.z); };
  auto turnY = [&](Vector3 p) { return Vector3(p.x * std::cos(b) - p.z * std::sin(b), p.y, p.x * std::sin(b) + p.z * std::cos(b)); };
  auto turnX = [&](Vector3 p) { return Vector3(p.x, p.y * std::cos(a) + p.z * std::sin(a), -p.y * std::sin(a) + p.z * std::cos(a)); };
  ExpectNear(sprite->RotationMatrix().TransformVector(v), turnX(turnY(turnZ(v))), "Z Y X");
  // A small positive turn about Z takes +x towards -y.
  sprite->Rotate(0, 0, 0.1f);
  EXPECT_LT(sprite->RotationMatrix().TransformVector(Vector3(1, 0, 0)).y, 0.0f);
  EXPECT_TRUE(sprite->IsDirty());
}

TEST_F(Sprite2DUTTest, LinesGoDownAndTheBoxIsAligned) {
  container.placement.hAlign = 2;  // right: the widest line (20) at the right edge
  Show("A\rCB");
  EXPECT_EQ(sprite->LineCount(), 2);
  // Line 2 starts one line height (CR's 16) below line 1.
  EXPECT_FLOAT_EQ(sprite->VertexY(8), -16.0f);
  EXPECT_FLOAT_EQ(sprite->VertexX(8), 0.0f);
  EXPECT_FLOAT_EQ(sprite->AlignmentX(), 200.0f - 32.0f);
}

TEST_F(Sprite2DUTTest, WithoutContainerTheMatrixIsTheIdentity) {
  sprite->SetContainer(nullptr);
  LogCapture log;
  Show("AB");
  EXPECT_EQ(log.text, Sprite2DUT::kNoContainerMessage);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[r][k], r == k ? 1.0f : 0.0f);
  EXPECT_EQ(sprite->LineRecord(0)->op, GC_DrawIndexedList);
}

TEST_F(Sprite2DUTTest, ClippingWorksInTheTextsUnits) {
  // Seven C glyphs from x 100; clip rectangle right edge at 190: quad 4
  // (local 80 to 100) is cut at 90, quad 5 is not drawn.
  container.placement.clip = 1;
  container.clipRect[2] = 190;
  Show("CCCCCCC");
  const MeshBuffer* mesh = sprite->LineMesh(0);
  EXPECT_EQ(mesh->firstIndex, 0);
  EXPECT_EQ(mesh->faceCount, 10);
  EXPECT_FLOAT_EQ(sprite->VertexX(4 * 4 + 1), 90.0f);
  EXPECT_FLOAT_EQ(sprite->VertexU(4 * 4 + 1), 48.0f / 256.0f);
  // The bottom edge at screen y 60 (10 below the text's top) cuts the
  // glyphs' lower parts: local y -10, v up by 2/256.
  container.clipRect[3] = 60;
  Show("CC");
  EXPECT_FLOAT_EQ(sprite->VertexY(2), -10.0f);
  EXPECT_FLOAT_EQ(sprite->VertexV(2), 1.0f - 10.0f / 256.0f);
  EXPECT_FLOAT_EQ(sprite->VertexY(0), 0.0f);
}
