// Graphs: points laid out as a ribbon in the container's rectangle.
#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "display/SpriteGraph.h"
#include "render/MeshBuffer.h"
#include "render/VertexFormat.h"

namespace {

// Each test gets a new graph attached to a 100 x 100 container at the origin. Left at its own
// default range, the graph maps data 0..1 onto the full width and height, with data y = 1 at the
// top of the screen (y = 0).
struct GraphFixture : EngineFixture {
  TestContainer box;
  SpriteGraph* graph = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    graph = engine.NewSpriteGraph();
    ASSERT_NE(graph, nullptr);
    box.placement.width = 100.0f;
    box.placement.height = 100.0f;
    graph->SetContainer(&box);
  }
  // Reads the mesh's vertex array as ScreenVertex records, so i is a vertex index and not a byte
  // offset; the 28-byte stride checked in the draw log is the size of that record.
  const ScreenVertex& V(int i) const {
    return reinterpret_cast<const ScreenVertex*>(graph->Mesh()->vertices)[i];
  }
};

// Creation alone puts the graph in the engine's dirty list while IsDirty still reads 0. AddData
// queues it a second time, giving a count of 2, and one update empties the list.
TEST_F(GraphFixture, QueuedOnceAtCreationThenAgainOnChange) {
  EXPECT_EQ(graph->IsDirty(), 0);
  EXPECT_EQ(engine.DirtyCount(), 1);
  graph->AddData(0.0f, 0.0f);
  EXPECT_EQ(engine.DirtyCount(), 2);
  engine.Update();
  EXPECT_EQ(graph->IsDirty(), 0);
  EXPECT_EQ(engine.DirtyCount(), 0);
}

// A single point makes no segment, so the draw op stays 0. Two points give one quad: four
// vertices, two triangles and six indices.
TEST_F(GraphFixture, OnePointDrawsNothingTwoPointsOneQuad) {
  graph->AddData(0.0f, 0.5f);
  engine.Update();
  EXPECT_EQ(graph->DrawRecord()->op, 0);
  graph->AddData(1.0f, 0.5f);
  engine.Update();
  EXPECT_EQ(graph->DrawRecord()->op, GC_DrawIndexedList);
  MeshBuffer* mesh = graph->Mesh();
  EXPECT_EQ(mesh->vertexCount, 4);
  EXPECT_EQ(mesh->faceCount, 2);
  EXPECT_EQ(mesh->uploadIndexCount, 6);
  // Horizontal line at y = 50, width 4: the left side is (x - d.y h,
  // y + d.x h), the right side (x + d.y h, y - d.x h).
  EXPECT_FLOAT_EQ(V(0).x, -0.5f);
  // Width 4 gives h = 2 with d = (1, 0). The left side is at y = 50 + 2 = 52 and the right side at
  // 48. Every position is shifted by -0.5, so x = 0 reads -0.5 and the far end, 100, reads 99.5.
  EXPECT_FLOAT_EQ(V(0).y, 51.5f);
  EXPECT_FLOAT_EQ(V(1).y, 47.5f);
  EXPECT_FLOAT_EQ(V(2).x, 99.5f);
  // u runs along the line from 0 to 1 and v across it from 0 on the left to 1 on the right, so
  // vertex 3 is the far right corner.
  EXPECT_FLOAT_EQ(V(3).u, 1.0f);
  EXPECT_FLOAT_EQ(V(3).v, 1.0f);
  EXPECT_FLOAT_EQ(V(0).z, 0.1f);
  EXPECT_FLOAT_EQ(V(0).rhw, 1.0f);
  EXPECT_EQ(V(0).colour, 0xFFFFFFFFu);
  // The two triangles share the diagonal between vertices 1 and 2.
  const uint16_t expected[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh->indices[i], expected[i]) << i;
  // Clearing takes effect at once: the draw op and the point count are zero without an update.
  graph->ClearData();
  EXPECT_EQ(graph->DrawRecord()->op, 0);
  EXPECT_EQ(graph->PointCount(), 0);
}

// The points on screen are (0, 100), (50, 0) and (100, 100). Vertex 2 is the right end of the
// first segment and vertex 4 the right start of the second. Vertex 3 is where the two left edges
// meet, 2 * sqrt 5 = 4.472 below the peak. Triangle (3, 2, 4) fills the outer wedge between the
// two right ends.
TEST_F(GraphFixture, PeakMitresTheLeftEdges) {
  graph->AddData(0.0f, 0.0f);
  graph->AddData(0.5f, 1.0f);
  graph->AddData(1.0f, 0.0f);
  engine.Update();
  MeshBuffer* mesh = graph->Mesh();
  ASSERT_EQ(mesh->vertexCount, 7);
  ASSERT_EQ(mesh->faceCount, 5);
  const uint16_t faces[15] = {0, 1, 3, 3, 1, 2, 3, 2, 4, 3, 4, 5, 5, 4, 6};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(mesh->indices[i], faces[i]) << i;
  const float expected[3][2] = {{48.211f, -0.894f}, {50.0f, 4.472f}, {51.789f, -0.894f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(V(2 + i).x, expected[i][0] - 0.5f, 1e-3f) << i;
    EXPECT_NEAR(V(2 + i).y, expected[i][1] - 0.5f, 1e-3f) << i;
    EXPECT_FLOAT_EQ(V(2 + i).u, 0.5f);
  }
  EXPECT_FLOAT_EQ(V(3).v, 0.0f);
  EXPECT_FLOAT_EQ(V(6).u, 1.0f);
}

// On screen the points are (0, 0), (50, 100) and (100, 0). Here vertex 4 is the mitre, with v = 1,
// and triangle (2, 4, 3) fills the wedge on the left side.
TEST_F(GraphFixture, ValleyMitresTheRightEdges) {
  // Down then up: on the screen the turn goes the other way.
  graph->AddData(0.0f, 1.0f);
  graph->AddData(0.5f, 0.0f);
  graph->AddData(1.0f, 1.0f);
  engine.Update();
  // Right sides meet below the valley point (50, 100) on the screen... the
  // right vertex b+4 is the meeting point of the two right edges.
  EXPECT_NEAR(V(4).x, 50.0f - 0.5f, 1e-3f);
  EXPECT_NEAR(V(4).y, 100.0f - 4.472f - 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(V(4).v, 1.0f);
  const uint16_t faces[9] = {0, 1, 2, 2, 1, 4, 2, 4, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(graph->Mesh()->indices[i], faces[i]) << i;
}

// The range maps x 0..10 and y 0..100 onto the 100-pixel box, offset by the placement (20, 30). So
// (5, 50) lands at (20 + 50, 30 + 50) = (70, 80), and width 2 puts the sides at y 81 and 79. The
// vertex colour is the placement's.
TEST_F(GraphFixture, RangePositionAndColour) {
  box.placement.x = 20.0f;
  box.placement.y = 30.0f;
  box.placement.colour = 0x80FF0000u;
  graph->SetRange(0.0f, 0.0f, 10.0f, 100.0f);
  graph->SetWidth(2.0f);
  graph->AddData(5.0f, 50.0f);
  graph->AddData(10.0f, 50.0f);
  engine.Update();
  // (5, 50) is the centre of the rectangle; width 2 gives a side of 1.
  EXPECT_FLOAT_EQ(V(0).x + 0.5f, 70.0f);
  EXPECT_FLOAT_EQ(V(0).y + 0.5f, 81.0f);
  EXPECT_FLOAT_EQ(V(1).y + 0.5f, 79.0f);
  EXPECT_EQ(V(0).colour, 0x80FF0000u);
}

// Capacity goes from 2 to 6 at the third point. Bounds are kept in the order min x, min y, max x,
// max y. The first segment makes 4 vertices and 2 faces, and each further point adds 3 of each: 4
// + 3 * 3 = 13 and 2 + 3 * 3 = 11.
TEST_F(GraphFixture, PointsGrowAndBoundsFollow) {
  const float points[5][2] = {{3, 4}, {-1, 9}, {7, -2}, {0, 0}, {2, 2}};
  const int capacities[5] = {2, 2, 6, 6, 6};
  for (int i = 0; i < 5; ++i) {
    graph->AddData(points[i][0], points[i][1]);
    EXPECT_EQ(graph->PointCapacity(), capacities[i]) << i;
  }
  const float bounds[4] = {-1, -2, 7, 9};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(graph->DataBounds()[i], bounds[i]);
  engine.Update();
  EXPECT_EQ(graph->Mesh()->vertexCount, 13);
  EXPECT_EQ(graph->Mesh()->faceCount, 11);
}

// Without a container there is no rectangle to map into, so even two points draw nothing.
TEST_F(GraphFixture, WithoutContainerDrawsNothing) {
  graph->SetContainer(nullptr);
  graph->AddData(0.0f, 0.0f);
  graph->AddData(1.0f, 1.0f);
  engine.Update();
  EXPECT_EQ(graph->DrawRecord()->op, 0);
}

// Three points draw as a single DrawMesh of 5 faces. After deletion the pool is empty, so the next
// graph takes slot 0 again.
TEST_F(GraphFixture, DrawnFromMemoryAndFreedWithItsSlot) {
  graph->AddData(0.0f, 0.0f);
  graph->AddData(1.0f, 1.0f);
  graph->AddData(2.0f, 0.0f);
  engine.Update();
  renderer.Execute(graph->DisplayList());
  const auto draws = LinesWith("DrawMesh");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_NE(draws[0].find("5 faces stride 28"), std::string::npos) << draws[0];
  // A change queued before the deletion is skipped by the next update.
  graph->AddData(3.0f, 1.0f);
  engine.DeleteSprite(graph);
  EXPECT_EQ(engine.SpriteCount(), 0);
  engine.Update();
  SpriteGraph* again = engine.NewSpriteGraph();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Slot(), 0);
}

// Parallel lines give the midpoint of the two points: (0, 0) and (2, 4) give (1, 2). The line y =
// 0 and the line x = 2 meet at (2, 0).
TEST(SpriteGraphIntersect, ParallelLinesGiveTheMidpoint) {
  const float p1[2] = {0, 0}, p2[2] = {2, 4}, d[2] = {1, 0};
  float out[2];
  SpriteGraph::IntersectLines(p1, d, p2, d, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 2.0f);
  const float dy[2] = {0, 1};
  SpriteGraph::IntersectLines(p1, d, p2, dy, out);
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
}

}  // namespace
