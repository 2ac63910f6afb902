// Transparent meshes queued while sorting is on: what each entry records,
// the farthest-first order of meshes and faces, the depth limit and a full
// queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/RecordingGraphic.h"

namespace {

struct TransparentQueueTest : testing::Test {
  RecordingGraphic renderer;
  VertexShaderDesc format;
  Matrix4 view;  // identity: view depth is the world z

  void SetUp() override {
    format.vertexFormat = kVertexFormat3D;
    renderer.Command(GC_SetViewMatrix, &view);
  }

  // A transparent mesh of n faces whose centre is at depth z and whose face
  // i has its centre at depth faceDepths[i].
  struct Mesh {
    MeshBuffer buffer;
    std::vector<MeshFace> faces;
    std::vector<MeshFace*> facePointers;
  };
  void Make(Mesh& mesh, float z, const std::vector<float>& faceDepths) {
    const int n = static_cast<int>(faceDepths.size());
    mesh.buffer.vertexShader = &format;
    mesh.buffer.bufferFlags = MESHFLAG_TRANSPARENT;
    ASSERT_TRUE(mesh.buffer.AllocateVertices(3 * n, 24));
    ASSERT_TRUE(mesh.buffer.AllocateIndices(n));
    for (int i = 0; i < 3 * n; ++i) mesh.buffer.indices[i] = static_cast<uint16_t>(i);
    mesh.buffer.centre[2] = z;
    mesh.faces.resize(n);
    for (int i = 0; i < n; ++i) {
      mesh.faces[i].centre[2] = faceDepths[i];
      mesh.faces[i].faceNumber = static_cast<uint16_t>(i);
      mesh.facePointers.push_back(&mesh.faces[i]);
    }
    mesh.buffer.faces = mesh.facePointers.data();
  }
  std::vector<int32_t> Ops(const GraphicCommand* chain) {
    std::vector<int32_t> ops;
    for (; chain; chain = chain->next) ops.push_back(chain->op);
    return ops;
  }
  std::vector<uint16_t> Indices(const Mesh& mesh) {
    return std::vector<uint16_t>(mesh.buffer.indices,
                                 mesh.buffer.indices + mesh.buffer.indexCount);
  }
};

}  // namespace

TEST_F(TransparentQueueTest, MeshesWaitForTheEndOfTheFrameAndDrawFarthestFirst) {
  Mesh nearMesh, farMesh;
  Make(nearMesh, 0.0f, {0.0f});
  Make(farMesh, 0.0f, {0.0f, 0.0f});
  LightSet lightSet;
  LightSelection lights{&lightSet, {1, 0, 0, 0}};
  MaterialDesc nearMaterial, farMaterial;
  nearMaterial.blendMode = BLEND_ALPHA;
  farMaterial.blendMode = BLEND_ADD;
  Matrix4 nearWorld, farWorld, child;
  nearWorld.m[3][2] = 10.0f;
  farWorld.m[3][2] = 40.0f;
  child.m[3][2] = 10.0f;

  std::vector<GraphicCommand> chain = {
      {GC_BeginFrame, nullptr, nullptr},          {GC_SetLights, &lights, nullptr},
      {GC_SetMaterial, &nearMaterial, nullptr},   {GC_LoadWorldMatrix, &nearWorld, nullptr},
      {GC_DrawIndexedList, &nearMesh.buffer, nullptr},
      {GC_SetMaterial, &farMaterial, nullptr},    {GC_LoadWorldMatrix, &farWorld, nullptr},
      {GC_PushMatrix, &child, nullptr},           {GC_DrawIndexedStrip, &farMesh.buffer, nullptr},
      {GC_SetMaterial, nullptr, nullptr},
  };
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
  renderer.Execute(chain.data());
  ASSERT_EQ(renderer.Queue().Count(), 2);
  EXPECT_EQ(nearMesh.buffer.viewDepth, 10.0f);
  EXPECT_EQ(farMesh.buffer.viewDepth, 50.0f);
  // Each entry replays the state it was queued with.
  EXPECT_EQ(Ops(renderer.Queue().EntryChain(0)),
            (std::vector<int32_t>{GC_SetLights, GC_SetMaterial, GC_LoadWorldMatrix,
                                  GC_DrawIndexedListNow}));
  const GraphicCommand* far = renderer.Queue().EntryChain(1);
  EXPECT_EQ(Ops(far), (std::vector<int32_t>{GC_SetLights, GC_SetMaterial, GC_LoadWorldMatrix,
                                            GC_PushMatrix, GC_ApplyWorldMatrix,
                                            GC_DrawIndexedListNow, GC_PopMatrix}));
  EXPECT_EQ(far->data, &lights);
  EXPECT_EQ(far->next->data, &farMaterial);
  EXPECT_EQ(far->next->next->data, &farWorld);
  EXPECT_EQ(far->next->next->next->data, &child);

  renderer.ClearCalls();
  renderer.Command(GC_EndFrame);
  const std::vector<std::string> expected = {
      "ApplyMaterial blend 2 cull 1 stages 0",
      "SetWorld 0 0 40", "SetWorld 0 0 50", "DrawMesh list indexed 2 faces stride 24",
      "SetWorld 0 0 40",
      "ApplyMaterial blend 8 cull 1 stages 0", "SetWorld 0 0 10",
      "DrawMesh list indexed 1 faces stride 24",
      // then the cursor
      "ApplyMaterial blend 4 cull 1 stages 0", "DrawMesh list indexed 2 faces stride 28",
      "EndFrame"};
  EXPECT_EQ(renderer.Calls(), expected);
  EXPECT_EQ(renderer.Queue().Count(), 0);
  EXPECT_EQ(renderer.Queue().FaceCount(), 3);
  renderer.Command(GC_BeginFrame);
  EXPECT_EQ(renderer.Queue().FaceCount(), 0);
}

TEST_F(TransparentQueueTest, FacesAreRewrittenFarthestFirstOnce) {
  Mesh mesh;
  Make(mesh, 5.0f, {1.0f, 3.0f, 2.0f});
  renderer.Command(GC_LoadWorldMatrix, &view);
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{3, 4, 5, 6, 7, 8, 0, 1, 2}));
  EXPECT_EQ(mesh.buffer.sorted, 1);
  // The face records are in the new order and numbered by it.
  EXPECT_EQ(mesh.buffer.faces[0]->centre[2], 3.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.buffer.faces[i]->faceNumber, i);
  EXPECT_EQ(mesh.buffer.faces[2]->viewDepth, 1.0f);

  // Still in order and sorted before: the indices are not written again.
  mesh.buffer.indices[0] = 42;
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(mesh.buffer.indices[0], 42);
  // Seen from the other side the order flips.
  Matrix4 flip;
  flip.m[2][2] = -1.0f;
  renderer.Command(GC_LoadWorldMatrix, &flip);
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{0, 1, 2, 6, 7, 8, 42, 4, 5}));
  renderer.Command(GC_FlushTransparent);
  EXPECT_EQ(renderer.Queue().Count(), 0);
}

TEST_F(TransparentQueueTest, MeshesBeyondTheDepthLimitKeepTheirFaceOrder) {
  Mesh mesh;
  Make(mesh, 30000.0f, {1.0f, 3.0f, 2.0f});
  Mesh nearer;
  Make(nearer, 100.0f, {1.0f});
  renderer.Command(GC_DrawIndexedList, &nearer.buffer);
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(mesh.buffer.sorted, 0);
  EXPECT_EQ(mesh.buffer.viewDepth, 30000.0f);
  renderer.ClearCalls();
  renderer.Command(GC_FlushTransparent);
  // Drawn first all the same: it is the farthest. (No lights, material or
  // matrix was set, so the entries replay nothing else.)
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"DrawMesh list indexed 3 faces stride 24",
                                                        "DrawMesh list indexed 1 faces stride 24"}));
}

TEST_F(TransparentQueueTest, SortingOffOrAFullQueueDrawsAtOnce) {
  Mesh mesh;
  Make(mesh, 1.0f, {1.0f});
  renderer.Command(GC_SortTransparentOff);
  renderer.ClearCalls();
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(renderer.Calls().size(), 1u);
  EXPECT_EQ(renderer.Queue().Count(), 0);
  // Sorting off: a flush does nothing, the frame end neither.
  renderer.Command(GC_SortTransparentOn);
  for (int32_t i = 0; i < renderer.Queue().Capacity(); ++i)
    renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(renderer.Queue().Count(), renderer.Queue().Capacity());
  renderer.ClearCalls();
  renderer.Command(GC_DrawIndexedList, &mesh.buffer);
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"DrawMesh list indexed 1 faces stride 24"});
  renderer.Command(GC_SortTransparentOff);
  renderer.Command(GC_FlushTransparent);
  EXPECT_EQ(renderer.Queue().Count(), renderer.Queue().Capacity());
  renderer.Command(GC_SortTransparentOn);
  renderer.Command(GC_FlushTransparent);
  EXPECT_EQ(renderer.Queue().Count(), 0);

  // Deep matrix stacks run out of records before the entries run out.
  Matrix4 step;
  renderer.Command(GC_LoadWorldMatrix, &step);
  for (int i = 1; i < TransformStack::kDepth; ++i) renderer.Command(GC_PushMatrix, &step);
  int queued = 0;
  for (int i = 0; i < 2000; ++i) {
    const int32_t before = renderer.Queue().Count();
    renderer.Command(GC_DrawIndexedList, &mesh.buffer);
    queued += renderer.Queue().Count() - before;
  }
  // Under 16 matrices an entry takes 3 + 2 x 16 records.
  EXPECT_EQ(queued, MultiApiGraphic::kQueueCapacity * TransparentQueue::kRecordsPerMesh / 35);
}
