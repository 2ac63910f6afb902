#pragma once
// A static mesh of a scene: elements (one material each, with their faces
// and vertices), up to two light indices and a box around a centre.
#include <cstdint>

#include "core/Vector3.h"
#include "scene/SceneList.h"

class MemoryBlock;

// Vertex layout flags: bit 0 texture coordinates, bit 1 colour, bit 2 normal.
constexpr int32_t kVertexTexCoords = 1;
constexpr int32_t kVertexColor = 2;
constexpr int32_t kVertexNormal = 4;
// Bytes per vertex: 12 of position, plus 8 with texture coordinates, 4 with a
// colour and 12 with a normal. In memory the parts follow in the order
// position, normal, colour, texture coordinates.
int32_t VertexStride(int32_t layout);

struct SceneElement {
  MemoryBlock* block;
  int32_t materialIndex = 0;
  int32_t layout = kVertexTexCoords | kVertexColor;
  int32_t faceCount = 0;
  int32_t faceCapacity = 0;
  // Three vertex indices per face.
  uint16_t* faces = nullptr;
  int32_t vertexCount = 0;
  int32_t vertexCapacity = 0;
  uint8_t* vertices = nullptr;

  explicit SceneElement(MemoryBlock* owner) : block(owner) {}
  ~SceneElement();
  SceneElement(const SceneElement&) = delete;
  SceneElement& operator=(const SceneElement&) = delete;

  // Zeroed storage for count faces (6 bytes each), dropping the old faces.
  bool SetFaceCount(int32_t count);
  // Zeroed storage for count vertices of the current stride.
  bool SetVertexCount(int32_t count);
  uint8_t* Vertex(int32_t i) const {
    return i >= 0 && i < vertexCount ? vertices + static_cast<size_t>(i) * Stride() : nullptr;
  }
  Vector3 Position(int32_t i) const;
  void SetPosition(int32_t i, const Vector3& p);
  int32_t Stride() const { return VertexStride(layout); }
  bool HasNormals() const { return (layout & kVertexNormal) != 0; }
  // Ignored once the element holds vertices: their stride cannot change.
  void SetNormals(bool on);
};

struct SceneMesh {
  static constexpr int32_t kMaxLights = 2;

  MemoryBlock* block;
  char* name = nullptr;
  SceneList<SceneElement> elements;
  int32_t lightCount = 0;
  int32_t lights[kMaxLights] = {0, 0};
  Vector3 centre;
  Vector3 boxMin;
  Vector3 boxMax;

  explicit SceneMesh(MemoryBlock* owner) : block(owner) {}
  ~SceneMesh();
  SceneMesh(const SceneMesh&) = delete;
  SceneMesh& operator=(const SceneMesh&) = delete;

  bool SetName(const char* text);
  // Creates count new elements (the old ones are destroyed).
  bool SetElementCount(int32_t count);
  SceneElement* Element(int32_t i) const { return elements.At(i); }
  int32_t ElementCount() const { return elements.Count(); }
  // Light index i, or -1.
  int32_t Light(int32_t i) const { return i >= 0 && i < lightCount ? lights[i] : -1; }
  // The box over every element's vertex positions; false (box unchanged)
  // when the mesh has no vertices.
  bool ComputeBox();
  // Takes the box's middle as the centre and moves the vertices and both
  // corners by minus that centre.
  void Recentre();
};
