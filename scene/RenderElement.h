#pragma once
// One drawable of a scene object: the geometry of one item of one module
// frame as a MeshBuffer with its fixed-function vertex shader, and its three
// chains.
//
//   upload:  {GC_Callback progress, or a no-op} {GC_CreateVertexShader}
//            {GC_UploadIndexedMesh}
//   release: {GC_Callback progress, or a no-op} {GC_ReleaseIndexedMesh}
//            {GC_DeleteVertexShader}
//   draw:    {GC_SetMaterial, the material or none} {GC_DrawIndexedList}
//            (both no-ops when the element has no vertices)
//
// The mesh points into the scene module's vertex and face data (it owns
// neither), so a module's elements lie one after another in memory and a
// device may put a whole module into one buffer (the batch numbers).
#include <cstdint>

#include "render/GraphicCommand.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"

class MemoryBlock;
class MultiApiGraphic;
class SceneProgress;
struct MaterialDesc;

// The geometry of one element, as the module's frame table gives it.
struct ElementGeometry {
  uint8_t* vertices = nullptr;
  int32_t vertexCount = 0;
  uint16_t* faces = nullptr;
  int32_t faceCount = 0;
  // The item's vertex layout flags (texture coordinates, colour, normal).
  int32_t layout = 3;
};

// Sort records are made only for meshes whose faces can all be numbered in
// the 16 bits of a face record.
constexpr int32_t kMaxSortedFaces = 65536;
// Buffer flags of a transparent mesh: queued, write-only, dynamic indices.
constexpr uint32_t kTransparentMeshFlags =
    MESHFLAG_TRANSPARENT | MESHFLAG_WRITE_ONLY | MESHFLAG_DYNAMIC_INDICES;

class RenderElement {
public:
  explicit RenderElement(MemoryBlock* block);
  ~RenderElement();
  RenderElement(const RenderElement&) = delete;
  RenderElement& operator=(const RenderElement&) = delete;

  // material may be null (drawn with no material). hardware marks a mesh
  // with vertices for a device buffer; sort gives a blended mesh its face
  // records. False when memory for the face records runs out (the mesh is
  // then drawn unsorted).
  bool Build(MultiApiGraphic* renderer, const ElementGeometry& geometry, MaterialDesc* material,
             int32_t batchVertices, int32_t batchIndices, SceneProgress* progress, bool sort,
             bool hardware);

  GraphicCommand* UploadChain() { return upload_; }
  GraphicCommand* ReleaseChain() { return release_; }
  GraphicCommand* DrawChain() { return draw_; }
  // The last record of each chain, whose next the module links on.
  GraphicCommand* UploadTail() { return &upload_[2]; }
  GraphicCommand* ReleaseTail() { return &release_[2]; }
  GraphicCommand* DrawTail() { return &draw_[1]; }
  MeshBuffer& Mesh() { return mesh_; }
  VertexShaderDesc& Shader() { return shader_; }
  bool HasVertices() const { return mesh_.vertexCount > 0; }
  // The scene's copy of the vertices is gone: the mesh keeps only its
  // device buffer.
  void ForgetVertices() { mesh_.vertices = nullptr; }

private:
  void FreeSortRecords();

  MemoryBlock* block_;
  VertexShaderDesc shader_;
  MeshBuffer mesh_;
  MeshFace* faceRecords_ = nullptr;
  MeshFace** facePointers_ = nullptr;
  int32_t sortCount_ = 0;
  GraphicCommand upload_[3];
  GraphicCommand release_[3];
  GraphicCommand draw_[2];
};
