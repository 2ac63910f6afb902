#pragma once
// A module of an animation level: the geometry of one part of an animated
// object. A frame module (kind 1) holds separate geometry for every frame; a
// matrix module (kind 2) holds one geometry and one matrix per frame.
//
// The geometry is a list of items (a material and a vertex layout each); per
// (frame, item) the count tables give the faces and vertices it holds, and
// the faces and vertex data are the concatenation of every frame's items in
// that order. Face indices are relative to the item's own vertices.
#include <cstdint>

#include "core/Matrix4.h"

class MemoryBlock;
struct SceneMesh;

// One frame's row of the module's tables (a matrix module has one).
struct ModuleFrame {
  int32_t itemCount = 0;
  uint16_t** facePointers = nullptr;
  uint8_t** vertexPointers = nullptr;
  int32_t* faceCounts = nullptr;
  int32_t* vertexCounts = nullptr;
};

struct SceneModule {
  enum Kind : int32_t { kNone = 0, kFrames = 1, kMatrices = 2 };
  static constexpr int32_t kMaxLights = 2;

  MemoryBlock* block;
  char* name = nullptr;
  int32_t lightCount = 0;
  int32_t lights[kMaxLights] = {0, 0};
  int32_t frameCount = 0;
  int32_t frameCapacity = 0;
  int32_t kind = kNone;
  // TableRows() entries once BuildFrameTables has run.
  ModuleFrame* frames = nullptr;
  int32_t frameTableCount = 0;
  // TableRows() x itemCount, frame-major.
  int32_t* faceCounts = nullptr;
  int32_t* vertexCounts = nullptr;
  uint16_t** facePointers = nullptr;
  uint8_t** vertexPointers = nullptr;
  int32_t itemCount = 0;
  int32_t* itemMaterials = nullptr;
  int32_t* itemLayouts = nullptr;
  int32_t faceCount = 0;
  uint16_t* faces = nullptr;
  int32_t vertexByteCount = 0;
  uint8_t* vertexData = nullptr;
  // frameCount matrices of a matrix module.
  Matrix4* matrices = nullptr;
  int32_t matrixCount = 0;

  explicit SceneModule(MemoryBlock* owner) : block(owner) {}
  ~SceneModule();
  SceneModule(const SceneModule&) = delete;
  SceneModule& operator=(const SceneModule&) = delete;

  bool SetName(const char* text);
  // Kind 2 gives identity matrices for the frames when it has none yet.
  bool SetKind(int32_t value);
  void SetFrameCount(int32_t count) { frameCount = frameCapacity = count < 0 ? 0 : count; }
  // Fresh items: material 0, layout 3; drops the count tables.
  bool SetItemCount(int32_t count);
  // Zeroed faces (6 bytes each) or vertex bytes, the old ones dropped.
  bool SetFaceCount(int32_t count);
  bool SetVertexByteCount(int32_t count);

  // Rows of the count tables: the frames of a frame module, else 1.
  int32_t TableRows() const { return kind == kFrames ? frameCount : 1; }
  // Count words per item in a scene file: the frame count of a frame module;
  // for the others 1 when they have faces, else 0.
  int32_t WordsPerItem() const { return kind == kFrames ? frameCount : (faceCount > 0 ? 1 : 0); }
  // The count tables, TableRows() x itemCount, allocated zeroed on first
  // access; null when memory runs out.
  int32_t* FaceCounts();
  int32_t* VertexCounts();

  // Appends a mesh as the next frame (see SceneModule.cpp); false, with the
  // module unchanged, when the mesh's elements do not fit the items.
  bool AddFrameFromMesh(const SceneMesh& mesh);
  // Points every frame's row at its faces and vertices. False (and no frame
  // table) when the counts run past the face or vertex data.
  bool BuildFrameTables();
  // True when every face of every (frame, item) indexes the item's vertices.
  bool FaceIndicesValid() const;
  // Bytes that BuildFrameTables would allocate.
  uint64_t FrameTableBytes() const;
  // A deep copy of another module, frame tables built.
  bool CopyFrom(const SceneModule& source);
  // Frees the vertex data and the pointer tables, and the faces too unless
  // keepFaces.
  void ReleaseSourceGeometry(bool keepFaces);

  ModuleFrame* Frame(int32_t i) const { return i >= 0 && i < frameTableCount ? &frames[i] : nullptr; }
  Matrix4* Matrix(int32_t i) const { return i >= 0 && i < matrixCount ? &matrices[i] : nullptr; }
  int32_t ItemStride(int32_t item) const;

private:
  bool EnsureCountTables(int32_t rows);
  void FreeFrameTables();
  int32_t tableRows_ = 0;  // rows the count tables hold
};
