/*
 * Turns one element's vertex and face data into a mesh description and three fixed command chains
 * for upload, release and drawing. Build fills the shader description and the mesh from the
 * geometry and may make per-face sort records for blended meshes. It then rebuilds the chains so
 * they point at the shader, mesh and material. The mesh borrows the module's vertex and index
 * arrays; only the sort records are allocated here, and they are freed on rebuild or destruction.
 */
#include "scene/RenderElement.h"

#include <cstring>

#include "render/MaterialDesc.h"
#include "render/MultiApiGraphic.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneMesh.h"
#include "scene/SceneProgress.h"

namespace {

// Reads the first 12 bytes of the indexed vertex as its position; an index past vertexCount leaves
// p default-constructed instead of reading outside the vertices.
Vector3 VertexPosition(const ElementGeometry& geometry, int32_t stride, uint16_t index) {
  Vector3 p;
  if (index < geometry.vertexCount)
    std::memcpy(&p, geometry.vertices + static_cast<size_t>(index) * static_cast<size_t>(stride), 12);
  return p;
}

// A progress object becomes a callback record at the head of a chain; without one, the head is a
// default record.
GraphicCommand ProgressRecord(SceneProgress* progress) {
  return progress ? GraphicCommand{GC_Callback, static_cast<GraphicCallback*>(progress), nullptr}
                  : GraphicCommand{};
}

}  // namespace

RenderElement::RenderElement(MemoryBlock* block) : block_(block) {}

RenderElement::~RenderElement() {
  FreeSortRecords();
  // The arrays belong to the scene module, not to the mesh.
  mesh_.vertices = nullptr;
  mesh_.indices = nullptr;
}

// Also unhooks the mesh from the face pointers, so it never refers to freed records.
void RenderElement::FreeSortRecords() {
  SceneFree(block_, faceRecords_);
  SceneFree(block_, facePointers_);
  faceRecords_ = nullptr;
  facePointers_ = nullptr;
  sortCount_ = 0;
  mesh_.faces = nullptr;
}

bool RenderElement::Build(MultiApiGraphic* renderer, const ElementGeometry& geometry,
                          MaterialDesc* material, int32_t batchVertices, int32_t batchIndices,
                          SceneProgress* progress, bool sort, bool hardware) {
  // Records from an earlier Build are freed first, so a rebuild neither leaks them nor keeps stale
  // faces.
  FreeSortRecords();
  const bool normals = (geometry.layout & kVertexNormal) != 0;
  const bool colour = (geometry.layout & kVertexColor) != 0;
  const int texCoordSets = (geometry.layout & kVertexTexCoords) ? 1 : 0;
  shader_ = VertexShaderDesc();
  shader_.kind = VSKIND_FIXED;
  shader_.vertexFormat = renderer ? renderer->GetVertexFormat(false, normals, colour, false, texCoordSets)
                                  : BuildVertexFormat(false, normals, colour, false, texCoordSets);

  const bool hasVertices = geometry.vertices && geometry.vertexCount > 0;
  mesh_.vertexShader = &shader_;
  mesh_.vertices = hasVertices ? geometry.vertices : nullptr;
  mesh_.vertexCount = hasVertices ? geometry.vertexCount : 0;
  mesh_.indices = geometry.faces;
  mesh_.SetFaceCount(geometry.faces ? geometry.faceCount : 0);
  // The upload index count follows whatever index count SetFaceCount leaves.
  mesh_.uploadIndexCount = mesh_.indexCount;
  mesh_.stride = VertexStride(geometry.layout);
  mesh_.bufferFlags = hasVertices && hardware ? MESHFLAG_DEVICE_BUFFER : 0;
  mesh_.batchVertexCount = batchVertices;
  mesh_.batchIndexCount = batchIndices;

  bool ok = true;
  const bool blended = material && material->blendMode != 0 && material->blendMode != BLEND_OPAQUE;
  // Sort records are made only for blended meshes that have vertices and between 1 and
  // kMaxSortedFaces faces, so every face number fits the uint16_t faceNumber (largest 65535).
  if (sort && blended && hasVertices && mesh_.faceCount > 0 && mesh_.faceCount <= kMaxSortedFaces) {
    const size_t count = static_cast<size_t>(mesh_.faceCount);
    faceRecords_ = static_cast<MeshFace*>(SceneAllocArray(block_, count, sizeof(MeshFace)));
    facePointers_ = static_cast<MeshFace**>(SceneAllocArray(block_, count, sizeof(MeshFace*)));
    if (faceRecords_ && facePointers_) {
      const int32_t stride = VertexStride(geometry.layout);
      Vector3 sum;
      for (int32_t f = 0; f < mesh_.faceCount; ++f) {
        const uint16_t* face = geometry.faces + 3 * static_cast<size_t>(f);
        // A face centre is the mean of its three corners; for corners (0,0,0), (3,0,0) and (0,3,0)
        // it comes to about (1,1,0).
        const Vector3 centre = (VertexPosition(geometry, stride, face[0]) +
                                VertexPosition(geometry, stride, face[1]) +
                                VertexPosition(geometry, stride, face[2])) *
                               0.33333f;
        MeshFace& record = faceRecords_[f];
        record = MeshFace();
        record.centre[0] = centre.x;
        record.centre[1] = centre.y;
        record.centre[2] = centre.z;
        record.viewDepth = -1.0f;
        record.faceNumber = static_cast<uint16_t>(f);
        facePointers_[f] = &record;
        sum = sum + centre;
      }
      // The mesh centre is the mean of the face centres; n is at least 1 here.
      const float n = static_cast<float>(mesh_.faceCount);
      mesh_.centre[0] = sum.x / n;
      mesh_.centre[1] = sum.y / n;
      mesh_.centre[2] = sum.z / n;
      mesh_.viewDepth = -1.0f;
      mesh_.faces = facePointers_;
      sortCount_ = mesh_.faceCount;
      mesh_.bufferFlags |= kTransparentMeshFlags;
    } else {
      // Either array may have been allocated, so both are freed, and the mesh stays unsorted
      // without the transparent flags.
      FreeSortRecords();
      ok = false;
    }
  }

  upload_[0] = ProgressRecord(progress);
  upload_[1] = GraphicCommand{GC_CreateVertexShader, &shader_, nullptr};
  upload_[2] = GraphicCommand{GC_UploadIndexedMesh, &mesh_, nullptr};
  // Build links records only within each chain; the tails' next fields are left for the module to
  // link.
  upload_[0].next = &upload_[1];
  upload_[1].next = &upload_[2];
  release_[0] = ProgressRecord(progress);
  release_[1] = GraphicCommand{GC_ReleaseIndexedMesh, &mesh_, nullptr};
  release_[2] = GraphicCommand{GC_DeleteVertexShader, &shader_, nullptr};
  release_[0].next = &release_[1];
  release_[1].next = &release_[2];
  draw_[0] = hasVertices ? GraphicCommand{GC_SetMaterial, material, nullptr} : GraphicCommand{};
  draw_[1] = hasVertices ? GraphicCommand{GC_DrawIndexedList, &mesh_, nullptr} : GraphicCommand{};
  draw_[0].next = &draw_[1];
  if (progress) progress->ElementBuilt();
  return ok;
}
