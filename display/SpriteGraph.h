#pragma once
// A line graph of points that the scripts add (statistics screens), drawn as
// a textured ribbon of pre-transformed screen vertices inside its GUI
// container's rectangle. The points are mapped from a drawn window (x and y
// ranges) onto the rectangle, larger y higher on the screen. The ribbon's u
// runs from 0 at the first point to 1 at the last, v is 0 on its left edge
// and 1 on its right edge; inner corners are mitred.
//
// Display list: head (op 0 until a material is set), fill mode, cull mode,
// then the draw record (op 0 with fewer than two points).
#include <cstdint>

#include "display/Sprite2DBase.h"
#include "render/RenderRecords.h"

class MeshBuffer;

class SpriteGraph : public Sprite2DBase {
public:
  static constexpr int32_t kRecords = 4;
  // The most points a ribbon's 16-bit indices can reach (3n - 2 vertices).
  static constexpr int32_t kMaxPoints = 21845;

  // Queues its slot for the next update and clears its dirty flag again, so
  // a change before that update queues it a second time.
  SpriteGraph(MenuEngine* engine, int32_t slot);
  ~SpriteGraph() override;

  void AddData(float x, float y);
  void ClearData();
  void SetRange(float xMin, float yMin, float xMax, float yMax);
  void SetWidth(float width);

  void SetColor(uint32_t) override {}
  void Rotate(float, float, float) override {}
  void SetArea(uint8_t) override {}
  void SetText(const char*) override {}
  uint8_t GetArea() override { return 0; }
  void ReleaseDeviceData() override;
  void BuildIndices() override { indicesStale_ = 0; }
  void Rebuild() override;

  int32_t PointCount() const { return pointCount_; }
  int32_t PointCapacity() const { return pointCapacity_; }
  float LineWidth() const { return lineWidth_; }
  const float* Range() const { return range_; }
  // Smallest x, smallest y, largest x, largest y of the points added.
  const float* DataBounds() const { return bounds_; }
  MeshBuffer* Mesh() const { return mesh_; }
  GraphicCommand* DrawRecord() const { return records_ ? &records_[3] : nullptr; }
  VertexShaderDesc& Shader() { return vertexShader_; }

  // Where two lines meet: the line through p1 along d1 and the line through
  // p2 along d2 (the midpoint of p1 and p2 when the directions are equal).
  static void IntersectLines(const float p1[2], const float d1[2], const float p2[2],
                             const float d2[2], float out[2]);

private:
  bool GrowPoints();
  bool ReserveMesh(int32_t vertices, int32_t indices);

  int32_t cullMode_ = 4;
  VertexShaderDesc vertexShader_;
  MeshBuffer* mesh_ = nullptr;
  float* xs_ = nullptr;
  float* ys_ = nullptr;
  float lineWidth_ = 4.0f;
  int32_t pointCount_ = 0;
  int32_t pointCapacity_ = 0;
  float range_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float bounds_[4] = {};
  int32_t vertexCapacity_ = -1;
  int32_t indexCapacity_ = -1;
  GraphicCommand* records_ = nullptr;
  GraphicCommand* pointers_[kRecords] = {};
};
