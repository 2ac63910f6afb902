// 3D sprites placed by their container and transforms; viewports showing a
// scene's display list in their own rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "SpriteTestSupport.h"
#include "display/MeshInstance.h"
#include "display/Sprite3D.h"
#include "display/SpriteViewport.h"

namespace {

// Mesh box from (-10, -20, -5) to (30, 20, 5), so 40 x 40 x 10, in a container at (100, 50), 200 x
// 120, with hotspot (5, 7). Screen y is flipped against a viewport 600 high.
struct Sprite3DFixture : EngineFixture {
  TestContainer box;
  MeshInstance mesh{nullptr};
  Sprite3D* sprite = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    sprite = engine.NewSprite3D();
    ASSERT_NE(sprite, nullptr);
    mesh.boxMin = Vector3(-10.0f, -20.0f, -5.0f);
    mesh.boxMax = Vector3(30.0f, 20.0f, 5.0f);
    box.placement.x = 100.0f;
    box.placement.y = 50.0f;
    box.placement.width = 200.0f;
    box.placement.height = 120.0f;
    box.placement.hotspotX = 5.0f;
    box.placement.hotspotY = 7.0f;
  }
};

TEST_F(Sprite3DFixture, MeshLinksItsChainsAndLoadsOnce) {
  EXPECT_EQ(sprite->DisplayRecord(2)->op, 0);
  sprite->SetMesh(&mesh);
  // Attaching the first sprite loads the instance.
  EXPECT_EQ(mesh.IsLoaded(), 1);
  EXPECT_EQ(sprite->DisplayRecord(2)->op, GC_Call);
  EXPECT_EQ(sprite->DisplayRecord(2)->data, mesh.DisplayList());
  EXPECT_EQ(sprite->CreationChain()->data, mesh.LoadChain());
  EXPECT_EQ(sprite->ReleaseChain()->data, mesh.ReleaseChain());
  // The world matrix loads first. The mesh's own list runs between switching transparent sorting
  // on and flushing it.
  const int ops[5] = {GC_LoadWorldMatrix, GC_SortTransparentOn, GC_Call, GC_FlushTransparent,
                      GC_SortTransparentOff};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sprite->DisplayRecord(i)->op, ops[i]) << i;
  // A second sprite on the same instance does not load it again, and
  // deleting either leaves the instance alone.
  Sprite3D* other = engine.NewSprite3D();
  // The instance is already marked loaded, so the second SetMesh finds it so.
  mesh.SetLoaded(1);
  other->SetMesh(&mesh);
  engine.DeleteSprite(other);
  EXPECT_EQ(mesh.IsLoaded(), 1);
}

TEST_F(Sprite3DFixture, ContainerPlacesTheBox) {
  sprite->SetMesh(&mesh);
  sprite->SetContainer(&box);
  engine.Update();
  // x 115 = 100 + hotspot 5 + 10, the box's negated minimum x. y 523 = 600 - (50 + 7 + 20).
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][0], 115.0f);
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][1], 523.0f);
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][0], 115.0f);
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][1], 523.0f);

  box.placement.hAlign = 4;
  box.placement.vAlign = 3;
  sprite->MoveXY(50.0f, 50.0f);  // undone by the next rebuild
  engine.Update();
  // Proportional mode takes the smaller of 200 / 40 and 120 / 40, which is 3.
  EXPECT_FLOAT_EQ(sprite->Scale().m[0][0], 3.0f);
  EXPECT_FLOAT_EQ(sprite->Scale().m[1][1], 3.0f);
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][0], 155.0f);
  // 600 - (50 + 7 + 3 x 20) = 483: the scale also multiplies the box offset.
  EXPECT_FLOAT_EQ(sprite->LocalTranslation().m[3][1], 483.0f);
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[0][0], 3.0f);

  renderer.ClearCalls();
  renderer.Execute(sprite->DisplayList());
  EXPECT_EQ(LinesWith("SetWorld 155 483 0").size(), 1u);
}

TEST_F(Sprite3DFixture, ScaleCarriesToZAndTransformsCompose) {
  box.placement.scale = 2.0f;
  sprite->SetMesh(&mesh);
  sprite->SetContainer(&box);
  sprite->MoveZ(7.0f);
  sprite->MoveWorld(1.0f, 2.0f, 3.0f);
  engine.Update();
  EXPECT_EQ(sprite->IsDirty(), 0);
  // The container's scale of 2 also becomes the z scale, while MoveZ keeps its own value.
  EXPECT_FLOAT_EQ(sprite->GetZScale(), 2.0f);
  EXPECT_FLOAT_EQ(sprite->GetZ(), 7.0f);
  // X = 105 + 2 x 10, Y = 57 + 2 x 20: placed, then moved by the world.
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][0], 126.0f);
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][1], 600.0f - 97.0f + 2.0f);
  // z 10 = MoveZ's 7 plus the world move's 3.
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][2], 10.0f);
  EXPECT_EQ(engine.DirtyCount(), 0);
}

TEST_F(Sprite3DFixture, RotationsFollowTheirOrder) {
  sprite->Rotate(0.0f, 0.0f, 0.5f);
  const Matrix4& r = sprite->LocalRotation();
  // Row-vector layout: a turn about z puts sin in row 0, column 1.
  EXPECT_NEAR(r.m[0][0], std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(r.m[0][1], std::sin(0.5f), 1e-6f);
  EXPECT_FLOAT_EQ(r.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(r.m[0][2], 0.0f);
  // Pre and post turns about the same axis add up; about different axes
  // their order shows.
  sprite->RelativeRotate(2, 0.25f);
  sprite->RelativePreRotate(2, 0.25f);
  // The turns about z add up: 0.5 + 0.25 + 0.25 = 1.0.
  EXPECT_NEAR(sprite->LocalRotation().m[0][1], std::sin(1.0f), 1e-5f);
  sprite->Rotate(0.0f, 0.0f, 0.0f);
  sprite->RelativeRotate(0, 1.0f);
  sprite->RelativeRotate(1, 1.0f);
  // Post turns x then y must match pre turns y then x, the reverse order.
  const Matrix4 post = sprite->LocalRotation();
  sprite->Rotate(0.0f, 0.0f, 0.0f);
  sprite->RelativePreRotate(1, 1.0f);
  sprite->RelativePreRotate(0, 1.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(sprite->LocalRotation().m[i][j], post.m[i][j], 1e-5f);
  // A turn about the object's own axis after a world turn about x.
  sprite->RotateWorld(0, 0.7f);
  sprite->PreRotateWorld(2, 0.3f);
  // The world transform is z(0.3) times x(0.7): the later pre turn comes first in the product.
  const Matrix4 expected = Sprite3D::Multiply(Sprite3D::AxisRotation(2, 0.3f),
                                              Sprite3D::AxisRotation(0, 0.7f));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(sprite->WorldTransform().m[i][j], expected.m[i][j], 1e-5f) << i << j;
}

TEST_F(Sprite3DFixture, WithoutContainerOrMeshKeepsItsMatrix) {
  sprite->MoveZ(1.0f);
  engine.Update();
  // Without a mesh, Update leaves the world matrix untouched despite MoveZ.
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][2], 0.0f);
  sprite->SetContainer(&box);
  sprite->MoveZ(1.0f);
  engine.Update();
  // With a container but still no mesh, the sprite is clean again yet its matrix is unchanged.
  EXPECT_EQ(sprite->IsDirty(), 0);
  EXPECT_FLOAT_EQ(sprite->WorldMatrix().m[3][0], 0.0f);
}

struct ViewportFixture : EngineFixture {
  TestContainer box;
  SpriteViewport* view = nullptr;
  GraphicCommand scene[1];

  void SetUp() override {
    EngineFixture::SetUp();
    view = engine.NewSpriteViewport();
    ASSERT_NE(view, nullptr);
    // The scene is one command setting fill mode 2 from fill. fill is initialised at construction,
    // so its address is valid here even though it is declared later.
    scene[0] = GraphicCommand{GC_SetFillMode, &fill, nullptr};
  }
  int32_t fill = 2;
};

TEST_F(ViewportFixture, OwnViewportAroundTheScene) {
  EXPECT_EQ(view->DisplayRecord(2)->op, 0);
  view->SetSceneDL(scene);
  EXPECT_EQ(view->GetSceneDL(), scene);
  box.placement.x = 10.4f;
  box.placement.y = 20.6f;
  box.placement.width = 300.5f;
  box.placement.height = 200.0f;
  view->SetContainer(&box);
  engine.Update();
  // Each edge rounds to the nearest pixel: 10.4 to 10, 20.6 to 21, 300.5 to 301.
  EXPECT_EQ(view->OwnViewport().x, 10u);
  EXPECT_EQ(view->OwnViewport().y, 21u);
  EXPECT_EQ(view->OwnViewport().width, 301u);
  EXPECT_EQ(view->OwnViewport().height, 200u);
  renderer.Execute(view->DisplayList());
  const auto& calls = renderer.Calls();
  ASSERT_GE(calls.size(), 4u);
  // The viewport's rectangle is set first, then cleared, then the scene runs, then the full 800 x
  // 600 viewport comes back.
  EXPECT_EQ(calls[0], "SetViewport 10 21 301 200 0 1");
  EXPECT_NE(calls[1].find("Clear"), std::string::npos);
  EXPECT_EQ(calls[2], "SetFillMode 2");
  EXPECT_EQ(calls[3], "SetViewport 0 0 800 600 0 1");
}

TEST_F(ViewportFixture, ProportionalModeIsFourByThree) {
  box.placement.width = 400.0f;
  box.placement.height = 200.0f;
  box.placement.hAlign = 4;
  view->SetContainer(&box);
  view->SetSceneDL(scene);
  engine.Update();
  // A 400 x 200 box gives a 200 x 150 viewport, a 4:3 pair.
  EXPECT_EQ(view->OwnViewport().width, 200u);
  EXPECT_EQ(view->OwnViewport().height, 150u);
  engine.DeleteSprite(view);
  // The viewport was the only sprite, so none remain.
  EXPECT_EQ(engine.SpriteCount(), 0);
}

}  // namespace
