/*
 * Builds a ribbon mesh through the points the scripts add and keeps it in a four-record display
 * list whose last record draws it. AddData, ClearData, SetRange and SetWidth only store state and
 * call Invalidate. Rebuild then maps the points into the container's rectangle, reserves the mesh,
 * writes its vertices and triangles, and switches the draw record on or off.
 */
#include "display/SpriteGraph.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "core/ModulateARGB.h"
#include "display/MenuEngine.h"
#include "display/SpriteContainer.h"
#include "render/MeshBuffer.h"
#include "render/MultiApiGraphic.h"
#include "render/VertexFormat.h"

namespace {

// Turns within this cross product of the two unit directions count as
// straight.
constexpr float kStraight = 0.02f;

struct RibbonWriter {
  ScreenVertex* vertices;
  uint16_t* indices;
  int32_t faces = 0;
  float h;
  uint32_t colour;

  void Put(int32_t i, float x, float y, float u, float v) {
    // Stored positions are shifted by half a pixel; Point undoes the shift when a written vertex
    // is read back for a mitre.
    vertices[i] = ScreenVertex{x - 0.5f, y - 0.5f, 0.1f, 1.0f, colour, u, v};
  }
  // The left (v 0) and right (v 1) sides of p along the unit direction d.
  void Left(int32_t i, const float p[2], const float d[2], float u) {
    // Left offsets p by h along d turned to (-d[1], d[0]): with d (1, 0), h 2 and p (10, 5) it
    // gives (10, 7), and Right gives (10, 3).
    Put(i, p[0] - d[1] * h, p[1] + d[0] * h, u, 0.0f);
  }
  void Right(int32_t i, const float p[2], const float d[2], float u) {
    Put(i, p[0] + d[1] * h, p[1] - d[0] * h, u, 1.0f);
  }
  // The vertex position before the half-pixel shift.
  void Point(int32_t i, float out[2]) const {
    out[0] = vertices[i].x + 0.5f;
    out[1] = vertices[i].y + 0.5f;
  }
  void Face(int32_t a, int32_t b, int32_t c) {
    indices[3 * faces] = static_cast<uint16_t>(a);
    indices[3 * faces + 1] = static_cast<uint16_t>(b);
    indices[3 * faces + 2] = static_cast<uint16_t>(c);
    ++faces;
  }
};

void Direction(const float a[2], const float b[2], float d[2]) {
  const float dx = b[0] - a[0];
  const float dy = b[1] - a[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  d[0] = dx / length;
  d[1] = dy / length;
}

}  // namespace

SpriteGraph::SpriteGraph(MenuEngine* engine, int32_t slot) : Sprite2DBase(engine, slot) {
  vertexShader_.kind = VSKIND_FIXED;
  vertexShader_.vertexFormat = engine ? engine->ScreenVertexFormat() : kVertexFormatScreen;
  // The mesh is built in place in the sprite's memory block, so the destructor runs ~MeshBuffer
  // itself before freeing that memory.
  if (void* memory = AllocFrom(Block(), sizeof(MeshBuffer))) {
    mesh_ = new (memory) MeshBuffer(Block());
    mesh_->vertexShader = &vertexShader_;
    mesh_->bufferFlags = 0;
  }
  records_ = NewChain(kRecords);
  if (records_) {
    records_[0].data = &materialRecord_;
    records_[1] = GraphicCommand{GC_SetFillMode, &fillMode_, &records_[2]};
    records_[2] = GraphicCommand{GC_SetCullMode, &cullMode_, &records_[3]};
    // The draw record points at the mesh but starts with op 0; Rebuild turns it on once there is a
    // ribbon to draw.
    records_[3] = GraphicCommand{0, mesh_, nullptr};
    for (int32_t i = 0; i < kRecords; ++i) pointers_[i] = &records_[i];
    displayList_ = pointers_;
    displayListLength_ = kRecords;
  }
  creationChain_ = NewChain(2);
  releaseChain_ = NewChain(2);
  if (creationChain_) {
    creationChain_[0].op = GC_CreateVertexShader;
    creationChain_[0].data = &vertexShader_;
    creationChain_[1].op = mesh_ ? GC_UploadIndexedMesh : 0;
    creationChain_[1].data = mesh_;
  }
  if (releaseChain_) {
    releaseChain_[0].op = GC_DeleteVertexShader;
    releaseChain_[0].data = &vertexShader_;
    releaseChain_[1].op = mesh_ ? GC_ReleaseIndexedMesh : 0;
    releaseChain_[1].data = mesh_;
  }
  if (!mesh_ || !records_ || !creationChain_ || !releaseChain_)
    Log("SpriteGraph : no memory for the records of sprite %d\n", slot);
  Invalidate();
  dirty_ = 0;
}

SpriteGraph::~SpriteGraph() {
  MemoryBlock* block = Block();
  if (mesh_) {
    mesh_->~MeshBuffer();
    FreeFrom(block, mesh_);
  }
  displayList_ = nullptr;
  displayListLength_ = 0;
  FreeChain(records_);
  FreeFrom(block, xs_);
  FreeFrom(block, ys_);
}

void SpriteGraph::ReleaseDeviceData() {
  if (releaseChain_ && engine_ && engine_->Renderer())
    engine_->Renderer()->Command(GC_Call, releaseChain_);
}

bool SpriteGraph::GrowPoints() {
  // Capacity grows 0, 2, 6, 14, 30. Both new arrays exist before the old ones are freed, so a
  // failed allocation keeps the existing points and capacity.
  const int32_t capacity = 2 * pointCapacity_ + 2;
  MemoryBlock* block = Block();
  auto* xs = static_cast<float*>(AllocFrom(block, sizeof(float) * capacity));
  auto* ys = static_cast<float*>(AllocFrom(block, sizeof(float) * capacity));
  if (!xs || !ys) {
    FreeFrom(block, xs);
    FreeFrom(block, ys);
    return false;
  }
  std::memset(xs, 0, sizeof(float) * capacity);
  std::memset(ys, 0, sizeof(float) * capacity);
  if (pointCount_ > 0) {
    std::memcpy(xs, xs_, sizeof(float) * pointCount_);
    std::memcpy(ys, ys_, sizeof(float) * pointCount_);
  }
  FreeFrom(block, xs_);
  FreeFrom(block, ys_);
  xs_ = xs;
  ys_ = ys;
  pointCapacity_ = capacity;
  return true;
}

void SpriteGraph::AddData(float x, float y) {
  if (pointCount_ >= kMaxPoints) {
    // More points would need vertex numbers past 16 bits.
    Log("SpriteGraph::AddData : sprite %d already holds %d points\n", slot_, pointCount_);
    return;
  }
  // The first point after ClearData resets the bounds to itself.
  if (pointCount_ == 0) {
    bounds_[0] = bounds_[2] = x;
    bounds_[1] = bounds_[3] = y;
  }
  if (x < bounds_[0]) bounds_[0] = x;
  if (y < bounds_[1]) bounds_[1] = y;
  if (x > bounds_[2]) bounds_[2] = x;
  if (y > bounds_[3]) bounds_[3] = y;
  if ((!xs_ || pointCount_ >= pointCapacity_) && !GrowPoints()) {
    Log("SpriteGraph::AddData : no memory for the points of sprite %d\n", slot_);
    return;
  }
  xs_[pointCount_] = x;
  ys_[pointCount_] = y;
  ++pointCount_;
  Invalidate();
}

void SpriteGraph::ClearData() {
  // The point arrays keep their capacity, and the draw record goes off at once rather than at the
  // next Rebuild.
  pointCount_ = 0;
  if (records_) records_[3].op = 0;
  Invalidate();
}

void SpriteGraph::SetRange(float xMin, float yMin, float xMax, float yMax) {
  range_[0] = xMin;
  range_[1] = yMin;
  range_[2] = xMax;
  range_[3] = yMax;
  Invalidate();
}

void SpriteGraph::SetWidth(float width) {
  lineWidth_ = width;
  Invalidate();
}

void SpriteGraph::IntersectLines(const float p1[2], const float d1[2], const float p2[2],
                                 const float d2[2], float out[2]) {
  // Nearly equal directions return the midpoint of p1 and p2 instead of dividing by a near-zero
  // determinant.
  if (std::fabs(d1[0] - d2[0]) < 5e-6f && std::fabs(d1[1] - d2[1]) < 5e-6f) {
    out[0] = (p1[0] + p2[0]) * 0.5f;
    out[1] = (p1[1] + p2[1]) * 0.5f;
    return;
  }
  // Cramer's rule on the two line equations: for p1 (0, 2), d1 (1, 0), p2 (3, 0) and d2 (0, 1), t
  // is 3, u is -2 and the result is (3, 2).
  const float t = d2[1] * p2[0] - d2[0] * p2[1];
  const float u = d1[1] * p1[0] - d1[0] * p1[1];
  out[0] = (d1[0] * t - d2[0] * u) / (d1[0] * d2[1] - d2[0] * d1[1]);
  out[1] = (d2[1] * u - d1[1] * t) / (d2[0] * d1[1] - d1[0] * d2[1]);
}

bool SpriteGraph::ReserveMesh(int32_t vertices, int32_t indices) {
  // Capacities start at -1 so the first call allocates; after that the arrays only grow. Indices
  // are allocated as a face count.
  if (vertexCapacity_ < vertices || !mesh_->vertices) {
    if (!mesh_->AllocateVertices(vertices, static_cast<int32_t>(sizeof(ScreenVertex))))
      return false;
    vertexCapacity_ = vertices;
  }
  if (indexCapacity_ < indices || !mesh_->indices) {
    if (!mesh_->AllocateIndices(indices / 3)) return false;
    indexCapacity_ = indices;
  }
  return true;
}

void SpriteGraph::Rebuild() {
  // Cleared first, so each early return still counts as rebuilt.
  dirty_ = 0;
  if (!records_ || !mesh_) return;
  uint32_t colour = 0xFFFFFFFFu;
  SpritePlacement p;
  if (container_) {
    p = container_->Placement();
    if (p.colour != 0xFFFFFFFFu || p.finalModulate != 0xFFFFFFFFu)
      colour = ModulateARGB(p.colour, p.finalModulate);
  }
  GraphicCommand& draw = records_[3];
  const int32_t n = pointCount_;
  // Without a container there is no rectangle to lay the points out in.
  if (n < 2 || !container_) {
    draw.op = 0;
    return;
  }
  // Each end adds two vertices and two faces, and each interior point adds three of each: n = 3
  // gives 7 vertices and 15 indices.
  const int32_t vertexCount = 3 * n - 2;
  const int32_t indexCount = 9 * n - 12;
  if (!ReserveMesh(vertexCount, indexCount)) {
    Log("SpriteGraph::Rebuild : no memory for the ribbon of sprite %d\n", slot_);
    draw.op = 0;
    return;
  }
  mesh_->vertexCount = vertexCount;
  mesh_->uploadIndexCount = indexCount;
  mesh_->SetFaceCount(indexCount / 3);

  // Maps range_ onto the rectangle with y flipped: range (0, 0, 1, 1) and a 100 by 50 rectangle at
  // (10, 20) take (0.5, 0.25) to (60, 57.5).
  auto map = [&](int32_t i, float out[2]) {
    out[0] = (xs_[i] - range_[0]) / (range_[2] - range_[0]) * p.width + p.x;
    out[1] = (1.0f - (ys_[i] - range_[1]) / (range_[3] - range_[1])) * p.height + p.y;
  };
  RibbonWriter w{reinterpret_cast<ScreenVertex*>(mesh_->vertices), mesh_->indices, 0,
                 lineWidth_ / 2.0f, colour};
  // u follows the point index, not distance: five points get 0, 0.25, 0.5, 0.75 and 1.
  const float step = 1.0f / static_cast<float>(n - 1);

  float previous[2];
  float current[2];
  float d0[2];
  map(0, previous);
  map(1, current);
  Direction(previous, current, d0);
  w.Left(0, previous, d0, 0.0f);
  w.Right(1, previous, d0, 0.0f);
  // b is the left vertex of the pair that starts the current segment, and b + 1 is its right
  // vertex.
  int32_t b = 0;
  for (int32_t i = 1; i + 1 < n; ++i) {
    float next[2];
    float d1[2];
    map(i + 1, next);
    Direction(current, next, d1);
    const float u = step * static_cast<float>(i);
    // A positive cross means a turn toward the left side, making the left edge the inner one; d0
    // (1, 0) and d1 (0, 1) give 1.
    const float cross = d1[1] * d0[0] - d1[0] * d0[1];
    // Straight or turning right: left is the outer side, with one vertex per segment edge and a
    // wedge between them. The right vertex b + 4 is mitred only past kStraight.
    if (cross <= kStraight) {
      w.Left(b + 2, current, d0, u);
      w.Left(b + 3, current, d1, u);
      w.Right(b + 4, current, d1, u);
      if (cross < -kStraight) {
        float through[2];
        float before[2];
        float meet[2];
        w.Point(b + 4, through);
        w.Point(b + 1, before);
        IntersectLines(through, d1, before, d0, meet);
        w.Put(b + 4, meet[0], meet[1], u, 1.0f);
      }
      // Two faces close the segment from (b, b + 1) to (b + 2, b + 4), and the third fills the
      // wedge; (b + 3, b + 4) start the next segment.
      w.Face(b, b + 1, b + 2);
      w.Face(b + 2, b + 1, b + 4);
      w.Face(b + 2, b + 4, b + 3);
    } else {
      w.Right(b + 2, current, d0, u);
      w.Left(b + 3, current, d1, u);
      float through[2];
      float before[2];
      float meet[2];
      w.Point(b + 3, through);
      w.Point(b, before);
      IntersectLines(through, d1, before, d0, meet);
      w.Put(b + 3, meet[0], meet[1], u, 0.0f);
      w.Right(b + 4, current, d1, u);
      w.Face(b, b + 1, b + 3);
      w.Face(b + 3, b + 1, b + 2);
      w.Face(b + 3, b + 2, b + 4);
    }
    b += 3;
    current[0] = next[0];
    current[1] = next[1];
    d0[0] = d1[0];
    d0[1] = d1[1];
  }
  // The last pair sits at the final point along the last direction, with u 1.
  w.Left(b + 2, current, d0, 1.0f);
  w.Right(b + 3, current, d0, 1.0f);
  w.Face(b, b + 1, b + 2);
  w.Face(b + 2, b + 1, b + 3);
  // Switched on only after every vertex and index is written.
  draw.op = GC_DrawIndexedList;
}
