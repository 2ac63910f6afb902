/*
 * Handles the geometry of a static mesh. Each element's vertices are packed with a stride that
 * follows from its layout flags, and its faces are three 16-bit indices each. The mesh owns its
 * elements; ComputeBox measures every vertex position and Recentre then shifts them all by the
 * middle of that box, so the two have to be called in that order.
 */
#include "scene/SceneMesh.h"

#include <algorithm>
#include <cstring>

#include "scene/SceneAlloc.h"

// For example, layout 3 (texture coordinates and colour) gives 12+8+4 = 24 bytes, and layout 7
// adds a normal for 36.
int32_t VertexStride(int32_t layout) {
  int32_t stride = 12;
  if (layout & kVertexTexCoords) stride += 8;
  if (layout & kVertexColor) stride += 4;
  if (layout & kVertexNormal) stride += 12;
  return stride;
}

SceneElement::~SceneElement() {
  SceneFree(block, faces);
  SceneFree(block, vertices);
}

// Six bytes per face holds three uint16 indices. The new array is made before the old one is
// freed, so a failed call keeps the old faces.
bool SceneElement::SetFaceCount(int32_t count) {
  if (count < 0) return false;
  uint16_t* fresh = nullptr;
  if (count > 0) {
    fresh = static_cast<uint16_t*>(SceneAllocArray(block, static_cast<size_t>(count), 6));
    if (!fresh) return false;
  }
  SceneFree(block, faces);
  faces = fresh;
  faceCount = faceCapacity = count;
  return true;
}

// The size uses the stride of the current layout, so SetNormals has to come before this call if
// the layout is to change.
bool SceneElement::SetVertexCount(int32_t count) {
  if (count < 0) return false;
  uint8_t* fresh = nullptr;
  if (count > 0) {
    fresh = static_cast<uint8_t*>(
        SceneAllocArray(block, static_cast<size_t>(count), static_cast<size_t>(Stride())));
    if (!fresh) return false;
  }
  SceneFree(block, vertices);
  vertices = fresh;
  vertexCount = vertexCapacity = count;
  return true;
}

Vector3 SceneElement::Position(int32_t i) const {
  Vector3 p;
  // The position is the first 12 bytes of a vertex. An index out of range returns a default-built
  // vector.
  if (const uint8_t* v = Vertex(i)) std::memcpy(&p, v, 12);
  return p;
}

void SceneElement::SetPosition(int32_t i, const Vector3& p) {
  if (uint8_t* v = Vertex(i)) std::memcpy(v, &p, 12);
}

void SceneElement::SetNormals(bool on) {
  // Once the element holds vertices the layout is locked, because a new stride would misread the
  // packed bytes.
  if (vertexCount > 0) return;
  layout = on ? (layout | kVertexNormal) : (layout & ~kVertexNormal);
}

SceneMesh::~SceneMesh() {
  elements.Clear(block);
  SceneFree(block, name);
}

bool SceneMesh::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

bool SceneMesh::SetElementCount(int32_t count) {
  elements.Clear(block);
  if (count <= 0) return count == 0;
  if (!elements.Reserve(block, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    SceneElement* e = SceneNew<SceneElement>(block, block);
    // If the element or its slot cannot be made, the call fails, and the elements appended so far
    // stay in the list.
    if (!e || !elements.Append(block, e)) {
      SceneDelete(block, e);
      return false;
    }
  }
  return true;
}

// The first vertex found sets both corners, so elements without vertices add nothing to the box.
bool SceneMesh::ComputeBox() {
  bool any = false;
  Vector3 lo, hi;
  for (int32_t e = 0; e < elements.Count(); ++e) {
    const SceneElement* element = elements.At(e);
    for (int32_t i = 0; i < element->vertexCount; ++i) {
      Vector3 p = element->Position(i);
      if (!any) {
        lo = hi = p;
        any = true;
        continue;
      }
      lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
  }
  if (any) {
    boxMin = lo;
    boxMax = hi;
  }
  return any;
}

// The box is used as it stands. For example, a box from (0,0,0) to (2,4,6) gives a centre of
// (1,2,3) and turns into (-1,-2,-3) to (1,2,3).
void SceneMesh::Recentre() {
  centre = (boxMin + boxMax) * 0.5f;
  for (int32_t e = 0; e < elements.Count(); ++e) {
    SceneElement* element = elements.At(e);
    for (int32_t i = 0; i < element->vertexCount; ++i)
      element->SetPosition(i, element->Position(i) - centre);
  }
  boxMin = boxMin - centre;
  boxMax = boxMax - centre;
}
