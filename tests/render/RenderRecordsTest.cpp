// The start values of the render records and the small helpers around them.
#include <gtest/gtest.h>

#include "render/LightSet.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"
#include "render/TextureDesc.h"
#include "render/TransformStack.h"
#include "render/VertexFormat.h"
#include "tests/core/LogCapture.h"

// Every stage is checked, so a stage that does not start on its own index, or that starts with a
// texture, fails here; the flag words are compared with the exact values the record starts with.
TEST(RenderRecords, MaterialStartsOpaqueWithBothStagesSelectingTheTexture) {
  MaterialDesc m;
  for (int i = 0; i < kMaterialStages; ++i) {
    EXPECT_EQ(m.stages[i].stageSlot, i);
    EXPECT_EQ(m.stages[i].colourFlags, 17u);
    EXPECT_EQ(m.stages[i].alphaFlags, 17u);
    EXPECT_EQ(m.stages[i].samplerFlags, 0u);
    EXPECT_EQ(m.stages[i].lodBias, 0.0f);
    EXPECT_EQ(m.stages[i].texture, nullptr);
    EXPECT_EQ(m.stages[i].targetStage, 0);
  }
  EXPECT_EQ(m.textureFactor, 0xFFFFFFFFu);
  EXPECT_EQ(m.alphaRef, 0u);
  EXPECT_EQ(m.blendMode, BLEND_OPAQUE);
  EXPECT_EQ(m.depth.apply, 3);
  EXPECT_EQ(m.depth.mode, ZMODE_OFF);
  EXPECT_EQ(m.depth.compare, ZCMP_LESS_EQUAL);
  EXPECT_EQ(m.cullMode, CULL_CCW);
  EXPECT_EQ(m.pixelShader, nullptr);
  EXPECT_EQ(m.flags & MATFLAG_ALPHA_TEST, 0u);
  EXPECT_EQ(m.stageCount, 0);
  EXPECT_EQ(m.deferredIndex, -1);

  // SetDefaults keeps the owner word, Init clears it.
  int owner;
  // A local's address gives a known non-null owner to look for after the reset.
  m.owner = &owner;
  m.blendMode = BLEND_ADD;
  // Stage 1's slot is changed so that the reset can be seen putting it back to 1, its own index.
  m.stages[1].stageSlot = 7;
  m.SetDefaults();
  EXPECT_EQ(m.owner, &owner);
  EXPECT_EQ(m.blendMode, BLEND_OPAQUE);
  EXPECT_EQ(m.stages[1].stageSlot, 1);
  m.Init();
  EXPECT_EQ(m.owner, nullptr);
}

TEST(RenderRecords, StartValuesOfTheOtherRecords) {
  TextureDesc t;
  EXPECT_EQ(t.format, TEXFMT_ARGB8888);
  EXPECT_EQ(t.slot, -1);
  EXPECT_EQ(t.nameList, nullptr);
  EXPECT_FALSE(t.NamesPicture());
  for (const auto& triple : t.colourize)
    for (float v : triple) EXPECT_EQ(v, -1.0f);
  const char* names[2] = {"a.tga", "b.tga"};
  // SetNames copies the pointers into the record's own names array and points nameList at its
  // first entry, as the next two checks show.
  t.SetNames(names, 2);
  EXPECT_EQ(t.layerCount, 2);
  EXPECT_EQ(t.nameList, &t.names[0]);
  EXPECT_STREQ(t.nameList[1], "b.tga");
  // A skip of 9 is held as 7 in the bits from 16 up: 7 << 16 is 0x70000, which is then the whole
  // flag word.
  t.SetMipSkip(9);
  EXPECT_EQ(t.MipSkip(), 7);
  EXPECT_EQ(t.flags, 0x70000u);
  t.Init();
  EXPECT_EQ(t.flags, 0u);
  EXPECT_EQ(t.nameList, nullptr);

  FogDesc fog;
  EXPECT_EQ(fog.colour, 0xFFAAAAAAu);
  EXPECT_EQ(fog.mode, 5);
  EXPECT_EQ(fog.start, 10.0f);
  EXPECT_EQ(fog.end, 500.0f);
  EXPECT_EQ(fog.density, 0.4f);

  ViewportDesc v;
  EXPECT_EQ(v.width, 640u);
  EXPECT_EQ(v.height, 480u);
  EXPECT_EQ(v.maxZ, 1.0f);
  ViewportDesc w = v;
  // Equals compares the fields, so a copy matches and a change to minZ alone breaks the match.
  EXPECT_TRUE(ViewportDesc::Equals(v, w));
  w.minZ = 0.5f;
  EXPECT_FALSE(ViewportDesc::Equals(v, w));

  VertexShaderDesc vs;
  EXPECT_EQ(vs.kind, VSKIND_FIXED);
  EXPECT_EQ(vs.handle, 0u);
  for (int32_t c : vs.constants) EXPECT_EQ(c, 0);

  LightSelection selection;
  LightSet set;
  selection.set = &set;
  selection.on[2] = 1;
  LightSelection copy;
  copy.Copy(selection);
  EXPECT_EQ(copy.set, &set);
  EXPECT_EQ(copy.on[2], 1);
  copy.Clear();
  EXPECT_EQ(copy.set, nullptr);
  EXPECT_EQ(copy.on[2], 0);
  // A stored count of 9 reports 4 used, so UsedCount does not return the count as it stands.
  set.count = 9;
  EXPECT_EQ(set.UsedCount(), 4);
}

TEST(RenderRecords, VertexFormatsAndSizes) {
  // The five arguments build the format word; the first two cases give the named 3D and screen
  // formats and the third a mixed word.
  EXPECT_EQ(BuildVertexFormat(false, false, true, false, 1), kVertexFormat3D);
  EXPECT_EQ(BuildVertexFormat(true, true, true, false, 1), kVertexFormatScreen);
  EXPECT_EQ(BuildVertexFormat(false, true, false, true, 2), 0x292u);
  // Each format word is paired with its size in bytes; the field at bit 16 counts, since 0x102
  // with 1 there gives 24 bytes and with 2 gives 28.
  const struct {
    uint32_t format;
    int32_t size;
  } sizes[] = {{kVertexFormat3D, 24},  {kVertexFormatScreen, 28}, {0x002, 12},
               {0x012, 24},            {0x006, 16},               {0x00E, 32},
               {0x2C2, 36},            {0x102 | (1u << 16), 24},  {0x202 | (3u << 18), 24},
               {0x102 | (2u << 16), 28}};
  for (const auto& s : sizes) EXPECT_EQ(VertexFormatSize(s.format), s.size) << std::hex << s.format;
}

TEST(RenderRecords, MeshBufferOwnsItsArrays) {
  MeshBuffer mesh;
  EXPECT_EQ(mesh.slot, -1);
  // SetFaceCount sets three indices a face: 5 faces give 15.
  mesh.SetFaceCount(5);
  EXPECT_EQ(mesh.indexCount, 15);
  ASSERT_TRUE(mesh.AllocateVertices(4, 24));
  // AllocateIndices takes a face count and resets both counts to match it, so the 5 faces set
  // above become 2 faces and 6 indices.
  ASSERT_TRUE(mesh.AllocateIndices(2));
  EXPECT_EQ(mesh.faceCount, 2);
  EXPECT_EQ(mesh.indexCount, 6);
  EXPECT_EQ(mesh.vertexCount, 4);
  // The last of the 6 new indices reads 0, so the fresh array does not carry old values there.
  EXPECT_EQ(mesh.indices[5], 0);
  // A negative face count is refused.
  EXPECT_FALSE(mesh.AllocateIndices(-1));
  EXPECT_EQ(mesh.faceCount, 2);  // the old array stays
}

TEST(RenderRecords, TransformStackMultipliesAndStaysInBounds) {
  TransformStack stack(nullptr);
  EXPECT_EQ(stack.Count(), 0);
  Matrix4 base;
  base.m[3][0] = 10.0f;  // translate x by 10
  Matrix4 child;
  child.SetRotation(2, 1.5707963f);  // quarter turn about z
  child.m[3][1] = 1.0f;
  ASSERT_TRUE(stack.Push(&base));
  // PushMultiplied keeps the product of the current top and the new matrix, while PointerAt still
  // reports the pointer that was pushed.
  ASSERT_TRUE(stack.PushMultiplied(&child));
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.PointerAt(0), &base);
  EXPECT_EQ(stack.PointerAt(1), &child);
  // The child acts first: (1, 0, 0) turns to (0, 1, 0), moves up 1, then right 10.
  Vector3 p = stack.Top().TransformPoint(Vector3(1, 0, 0));
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  // Popping brings back the base alone, whose translation is 10 in x.
  ASSERT_TRUE(stack.Pop());
  EXPECT_EQ(stack.Top().m[3][0], 10.0f);

  LogCapture log;
  EXPECT_FALSE(stack.Pop());  // would empty it
  EXPECT_EQ(stack.Count(), 1);
  // Starting from one entry, kDepth - 1 more pushes fill the stack exactly.
  for (int i = 1; i < TransformStack::kDepth; ++i) ASSERT_TRUE(stack.PushMultiplied(&child));
  EXPECT_FALSE(stack.PushMultiplied(&child));
  // A null matrix is refused as well.
  EXPECT_FALSE(stack.Push(nullptr));
  EXPECT_EQ(stack.Count(), TransformStack::kDepth);
  // Each of the three refusals (the pop, the push past kDepth and the null push) writes one log
  // line.
  EXPECT_EQ(log.lines, 3);
}
