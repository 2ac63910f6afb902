// The morph buffer's blend between two key frames against hand-worked
// vertices, and the strip face count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/MemoryBlock.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"
#include "tests/core/LogCapture.h"
#include "tools/MeshStrip.h"
#include "tools/MorphMeshBuffer.h"

namespace {

// The 36-byte source vertex: position, normal, colour, texture coordinates.
struct Vertex36 {
  float position[3];
  float normal[3];
  uint32_t colour;
  float uv[2];
};
// With no padding, each vertex sits at a 36-byte stride and the fields are at offsets 0, 12, 24
// and 28.
static_assert(sizeof(Vertex36) == 36);

void Fill(MeshBuffer& frame, std::initializer_list<Vertex36> vertices) {
  // A failing ASSERT here returns only from this helper; the calling test goes on.
  ASSERT_TRUE(frame.AllocateVertices(static_cast<int32_t>(vertices.size()), 36));
  std::memcpy(frame.vertices, vertices.begin(), vertices.size() * 36);
}

Vertex36 At(const MeshBuffer& mesh, int32_t i) {
  Vertex36 v;
  // Copies the bytes out instead of casting the pointer, so the buffer's alignment does not
  // matter.
  std::memcpy(&v, mesh.vertices + 36 * i, 36);
  return v;
}

void ExpectPosition(const MeshBuffer& mesh, int32_t i, float x, float y, float z) {
  SCOPED_TRACE(i);
  const Vertex36 v = At(mesh, i);
  // Exact comparison works because every expected value is an exact float blend, e.g. 0 + 0.5 *
  // (10 - 0) = 5.
  EXPECT_EQ(v.position[0], x);
  EXPECT_EQ(v.position[1], y);
  EXPECT_EQ(v.position[2], z);
}

class MorphTest : public ::testing::Test {
protected:
  void SetUp() override {
    Fill(a, {{{0, 0, 0}, {0, 1, 0}, 0xFF112233u, {0.25f, 0.5f}},
             {{2, 4, 6}, {1, 0, 0}, 0x80FFFFFFu, {1, 0}},
             {{-1, 1, 10}, {0, 0, 1}, 0u, {0, 1}}});
    // Frame B's normals, colours and coordinates differ from A's everywhere, so anything taken
    // from B instead of A shows up.
    Fill(b, {{{10, 20, 30}, {9, 9, 9}, 0x12345678u, {7, 7}},
             {{2, 0, 6}, {9, 9, 9}, 0x12345678u, {7, 7}},
             {{1, -1, -10}, {9, 9, 9}, 0x12345678u, {7, 7}}});
    // Two faces of three indices each, which the result reports as faceCount 2 and indexCount 6.
    ASSERT_TRUE(a.AllocateIndices(2));
    // Distinct values let the test see that each drawing field is carried into the result.
    a.uploadIndexCount = 5;
    a.firstIndex = 3;
    a.baseVertex = 1;
    a.ownerWord = 77;
    a.vertexShader = &shader;
    morph.frameA = &a;
    morph.frameB = &b;
  }
  MeshBuffer a;
  MeshBuffer b;
  VertexShaderDesc shader;
  MorphMeshBuffer morph;
};

TEST_F(MorphTest, KeyFramesAndTheirMiddle) {
  EXPECT_EQ(morph.Blend(0.0f), &morph);
  const MeshBuffer& r = morph.result;
  ExpectPosition(r, 0, 0, 0, 0);
  ExpectPosition(r, 1, 2, 4, 6);
  ExpectPosition(r, 2, -1, 1, 10);
  EXPECT_EQ(std::memcmp(r.vertices, a.vertices, 3 * 36), 0);

  morph.Blend(0.5f);
  ExpectPosition(r, 0, 5, 10, 15);
  // Vertex 1 blends (2,4,6) with (2,0,6) to give (2,2,6); vertex 2 blends (-1,1,10) with
  // (1,-1,-10) to give the origin.
  ExpectPosition(r, 1, 2, 2, 6);
  ExpectPosition(r, 2, 0, 0, 0);

  morph.Blend(1.0f);
  ExpectPosition(r, 0, 10, 20, 30);
  ExpectPosition(r, 1, 2, 0, 6);
  ExpectPosition(r, 2, 1, -1, -10);
  // Everything but the position stays frame A's.
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Vertex36 got = At(r, i);
    const Vertex36 from = At(a, i);
    EXPECT_EQ(std::memcmp(got.normal, from.normal, 12), 0);
    EXPECT_EQ(got.colour, from.colour);
    EXPECT_EQ(got.uv[0], from.uv[0]);
    EXPECT_EQ(got.uv[1], from.uv[1]);
  }
  // The frames themselves are untouched.
  ExpectPosition(a, 0, 0, 0, 0);
  ExpectPosition(b, 2, 1, -1, -10);
}

TEST_F(MorphTest, ResultTakesFrameADrawingFields) {
  morph.Blend(0.25f);
  const MeshBuffer& r = morph.result;
  EXPECT_NE(r.vertices, a.vertices);
  EXPECT_EQ(r.vertexCount, 3);
  EXPECT_EQ(r.stride, 36);
  EXPECT_EQ(r.faceCount, 2);
  EXPECT_EQ(r.indexCount, 6);
  EXPECT_EQ(r.indices, a.indices);  // shared, not copied
  EXPECT_EQ(r.uploadIndexCount, 5);
  EXPECT_EQ(r.firstIndex, 3);
  EXPECT_EQ(r.baseVertex, 1);
  EXPECT_EQ(r.ownerWord, 77);
  EXPECT_EQ(r.vertexShader, a.vertexShader);
  EXPECT_EQ(morph.BlendedCount(), 3);
}

TEST_F(MorphTest, LaterBlendsReuseTheCacheAndTheFirstCounts) {
  morph.Blend(0.0f);
  uint8_t* cache = morph.result.vertices;
  // These changes to frame A come after the first blend and do not reach the result: its counts
  // and first index stay as the first blend set them.
  a.SetFaceCount(9);
  a.firstIndex = 0;
  morph.Blend(1.0f);
  EXPECT_EQ(morph.result.vertices, cache);
  EXPECT_EQ(morph.result.faceCount, 2);
  EXPECT_EQ(morph.result.firstIndex, 3);
  ExpectPosition(morph.result, 0, 10, 20, 30);
}

TEST_F(MorphTest, FramesThatChangedSizeBlendWhatAllHold) {
  morph.Blend(0.0f);
  // Frame A grows to five vertices: the cache keeps three.
  Fill(a, {{{1, 1, 1}, {}, 0, {}}, {{2, 2, 2}, {}, 0, {}}, {{3, 3, 3}, {}, 0, {}}, {{4, 4, 4}, {}, 0, {}},
           {{5, 5, 5}, {}, 0, {}}});
  morph.Blend(0.0f);
  // The cache still holds three vertices, so only three are blended even though frame A now has
  // five.
  EXPECT_EQ(morph.BlendedCount(), 3);
  ExpectPosition(morph.result, 2, 3, 3, 3);
  // Frame B shrinks to one: only vertex 0 is blended, the others keep the
  // previous blend.
  Fill(b, {{{11, 11, 11}, {}, 0, {}}});
  morph.Blend(1.0f);
  // The blended count follows the smallest of the frames and the cache: B's single vertex.
  EXPECT_EQ(morph.BlendedCount(), 1);
  ExpectPosition(morph.result, 0, 11, 11, 11);
  ExpectPosition(morph.result, 1, 2, 2, 2);
}

TEST_F(MorphTest, TimesOutsideTheKeyFramesAreHeldToThem) {
  struct Case {
    float t;
    float x;
  } cases[] = {{-1.0f, 0.0f},
               {-std::numeric_limits<float>::infinity(), 0.0f},
               {2.0f, 10.0f},
               {std::numeric_limits<float>::infinity(), 10.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    morph.Blend(c.t);
    const Vertex36 v = At(morph.result, 0);
    EXPECT_EQ(v.position[0], c.x);
    EXPECT_FALSE(std::isnan(v.position[1]));
  }
}

TEST_F(MorphTest, UnusableFramesBlendNothing) {
  LogCapture log;
  MorphMeshBuffer lone;
  EXPECT_EQ(lone.Blend(0.5f), &lone);
  EXPECT_EQ(lone.result.vertices, nullptr);
  lone.frameA = &a;
  lone.Blend(0.5f);  // no frame B
  EXPECT_EQ(lone.result.vertices, nullptr);

  MeshBuffer narrow;
  ASSERT_TRUE(narrow.AllocateVertices(3, 24));
  lone.frameB = &narrow;
  lone.Blend(0.5f);
  EXPECT_EQ(lone.result.vertices, nullptr);
  EXPECT_EQ(lone.BlendedCount(), 0);
  // Each of the three refused blends logs one line: no frames, no frame B, and a 24-byte stride.
  EXPECT_EQ(log.lines, 3);

  // A stride not yet set (before any upload) counts as 36 bytes.
  b.stride = 0;
  lone.frameB = &b;
  lone.Blend(1.0f);
  // With t = 1 the result takes frame B's vertex 1, (2,0,6).
  ExpectPosition(lone.result, 1, 2, 0, 6);
}

TEST_F(MorphTest, CacheComesFromTheBlockAndGoesBackToIt) {
  const uint32_t savedMode = MemoryBlockGlobalMode;
  // The global mode is managed only while the block is constructed, then restored at once.
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 16, "morph test");
  MemoryBlockGlobalMode = savedMode;
  {
    MorphMeshBuffer owned(&block);
    owned.frameA = &a;
    owned.frameB = &b;
    owned.Blend(0.5f);
    // The blend cache is a single chunk of the given block, and the destructor returns it.
    EXPECT_EQ(block.UsedChunkCount(), 1);
  }
  EXPECT_EQ(block.UsedChunkCount(), 0);
}

TEST(MeshStrip, StripFaceCount) {
  MeshBuffer mesh;
  EXPECT_TRUE(SetStripFaceCount(mesh, 5));
  EXPECT_EQ(mesh.faceCount, 5);
  // A strip of n faces needs n + 2 indices: 5 faces give 7, and 0 faces give 2.
  EXPECT_EQ(mesh.indexCount, 7);
  EXPECT_TRUE(SetStripFaceCount(mesh, 0));
  EXPECT_EQ(mesh.indexCount, 2);
  LogCapture log;
  EXPECT_FALSE(SetStripFaceCount(mesh, -1));
  // -1 and the largest int32 are refused and leave the earlier counts in place; the largest would
  // overflow when 2 is added.
  EXPECT_FALSE(SetStripFaceCount(mesh, std::numeric_limits<int32_t>::max()));
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.indexCount, 2);
}

}  // namespace
