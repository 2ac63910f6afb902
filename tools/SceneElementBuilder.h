#pragma once
// Mesh elements built vertex by vertex: equal vertices are welded into one,
// a source vertex is written in the element's vertex layout, and faces are
// appended. The vertex and face arrays grow to twice their capacity, at
// least 256, as soon as one more would fill them.
//
// The layout flags of an element (3 when created): position always first;
// 4 adds a normal, 2 a colour, 1 texture coordinates, in that order.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

struct SceneElement;

// The record a vertex is written from.
struct SourceVertex {
  Vector3 position;
  Vector3 normal;
  uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
};

// Faces index vertices with 16 bits: an element holds at most this many.
constexpr int32_t kMaxElementVertices = 65536;

// Byte offsets of the components in the layout (position at 0).
int32_t NormalOffset(int32_t layout);
int32_t ColourOffset(int32_t layout);
int32_t TexCoordOffset(int32_t layout);

// The index of the first vertex equal to the size bytes (which must be one
// vertex of the element's stride), appending them when none is; -1 (with a
// log line) when size is not the stride, the element is full or memory runs
// out.
int32_t FindOrAddVertex(SceneElement& element, const void* bytes, size_t size);
// Writes the source's position and, as the layout has them, texture
// coordinates, colour and normal into vertex index. False outside the
// vertices.
bool SetVertex(SceneElement& element, int32_t index, const SourceVertex& source);
// Appends a face and returns the new face count; -1 (log line) when an index
// is not one of the element's vertices or memory runs out.
int32_t AddFace(SceneElement& element, uint16_t a, uint16_t b, uint16_t c);
// The three indices of face index; false outside the faces.
bool GetFace(const SceneElement& element, int32_t index, uint16_t out[3]);
