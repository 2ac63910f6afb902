/*
 * Builds an element's vertex and face arrays in the element's memory block. Vertex bytes hold the
 * position, then the normal, colour and texture coordinates as the layout has them, and the offset
 * helpers give each component's place. FindOrAddVertex welds by exact byte comparison, SetVertex
 * fills a slot from a SourceVertex, and AddFace appends three indices that must already name
 * vertices. Growing allocates a larger array, copies the used part and frees the old one.
 */
#include "tools/SceneElementBuilder.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneMesh.h"

namespace {

int32_t GrownCapacity(int32_t capacity) {
  // Doubles, with a minimum of 256, computed in 64 bits and clamped to INT32_MAX.
  const int64_t grown = std::max<int64_t>(256, int64_t{capacity} * 2);
  return grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
}

}  // namespace

// The position fills bytes 0 to 12 and the normal comes next, so its offset is 12 in every layout.
int32_t NormalOffset(int32_t layout) { return 12; }
int32_t ColourOffset(int32_t layout) { return (layout & kVertexNormal) ? 24 : 12; }
// With all three flags, the normal sits at 12, the colour at 24 and the texture coordinates at 28;
// with only colour and texture coordinates, those sit at 12 and 16.
int32_t TexCoordOffset(int32_t layout) { return ColourOffset(layout) + ((layout & kVertexColor) ? 4 : 0); }

int32_t FindOrAddVertex(SceneElement& element, const void* bytes, size_t size) {
  const size_t stride = static_cast<size_t>(element.Stride());
  if (size != stride || !bytes) {
    Log("SceneElement: a vertex of %zu bytes for a stride of %zu\n", size, stride);
    return -1;
  }
  // memcmp compares bits, so values that are equal as floats but differ in bits, such as 0.0 and
  // -0.0, are not welded; the search is linear in the vertex count.
  for (int32_t i = 0; i < element.vertexCount; ++i)
    if (std::memcmp(element.vertices + static_cast<size_t>(i) * stride, bytes, stride) == 0) return i;
  if (element.vertexCount >= kMaxElementVertices) {
    Log("SceneElement: more than %d vertices cannot be indexed by faces\n", kMaxElementVertices);
    return -1;
  }
  // A capacity of 0 grows to 256 on the first vertex.
  if (element.vertexCount + 1 >= element.vertexCapacity) {
    const int32_t capacity = GrownCapacity(element.vertexCapacity);
    uint8_t* grown = static_cast<uint8_t*>(SceneAllocArray(element.block, static_cast<size_t>(capacity), stride));
    if (!grown) {
      Log("SceneElement: out of memory for %d vertices\n", capacity);
      return -1;
    }
    if (element.vertexCount) std::memcpy(grown, element.vertices, static_cast<size_t>(element.vertexCount) * stride);
    SceneFree(element.block, element.vertices);
    element.vertices = grown;
    element.vertexCapacity = capacity;
  }
  std::memcpy(element.vertices + static_cast<size_t>(element.vertexCount) * stride, bytes, stride);
  // Returns the new vertex's index, then counts it.
  return element.vertexCount++;
}

bool SetVertex(SceneElement& element, int32_t index, const SourceVertex& source) {
  uint8_t* vertex = element.Vertex(index);
  if (!vertex) return false;
  const int32_t layout = element.layout;
  std::memcpy(vertex, &source.position, 12);
  if (layout & kVertexTexCoords) {
    const float uv[2] = {source.u, source.v};
    std::memcpy(vertex + TexCoordOffset(layout), uv, 8);
  }
  // Components the layout lacks are left untouched.
  if (layout & kVertexColor) std::memcpy(vertex + ColourOffset(layout), &source.colour, 4);
  if (layout & kVertexNormal) std::memcpy(vertex + NormalOffset(layout), &source.normal, 12);
  return true;
}

int32_t AddFace(SceneElement& element, uint16_t a, uint16_t b, uint16_t c) {
  // Vertices must be added before the faces that use them.
  if (a >= element.vertexCount || b >= element.vertexCount || c >= element.vertexCount) {
    Log("SceneElement: face (%u, %u, %u) of %d vertices\n", a, b, c, element.vertexCount);
    return -1;
  }
  if (element.faceCount + 1 >= element.faceCapacity) {
    const int32_t capacity = GrownCapacity(element.faceCapacity);
    uint16_t* grown = static_cast<uint16_t*>(SceneAllocArray(element.block, static_cast<size_t>(capacity), 6));
    if (!grown) {
      Log("SceneElement: out of memory for %d faces\n", capacity);
      return -1;
    }
    if (element.faceCount) std::memcpy(grown, element.faces, static_cast<size_t>(element.faceCount) * 6);
    SceneFree(element.block, element.faces);
    element.faces = grown;
    element.faceCapacity = capacity;
  }
  uint16_t* face = element.faces + static_cast<size_t>(element.faceCount) * 3;
  face[0] = a;
  face[1] = b;
  face[2] = c;
  // Unlike FindOrAddVertex, this returns the count after the append, not the new face's index.
  return ++element.faceCount;
}

bool GetFace(const SceneElement& element, int32_t index, uint16_t out[3]) {
  if (index < 0 || index >= element.faceCount || !element.faces) return false;
  std::memcpy(out, element.faces + static_cast<size_t>(index) * 3, 6);
  return true;
}
