#pragma once
// The drawable of the draw commands: vertices, 16-bit indices (three per
// face), the vertex shader description whose format gives the vertex size,
// and what the renderer keeps about the device buffers it was put into.
// Transparent meshes also carry one sort record per face.
#include <cstddef>
#include <cstdint>

class MemoryBlock;
struct VertexShaderDesc;

// Buffer flags.
constexpr uint32_t MESHFLAG_DEVICE_BUFFER = 0x1;
constexpr uint32_t MESHFLAG_DYNAMIC_VERTICES = 0x2;  // released on device loss
constexpr uint32_t MESHFLAG_DYNAMIC_INDICES = 0x4;
constexpr uint32_t MESHFLAG_WRITE_ONLY = 0x8;
constexpr uint32_t MESHFLAG_TRANSPARENT = 0x10;      // queued while sorting is on

// The sort record of one face of a transparent mesh.
struct MeshFace {
  float centre[3] = {};  // mesh space
  float viewDepth = 0.0f;
  uint16_t faceNumber = 0;  // its indices are 3 x faceNumber to 3 x faceNumber + 2
};

class MeshBuffer {
public:
  // block (may be null: the system heap) holds the vertex and index arrays
  // that AllocateVertices and AllocateIndices make.
  explicit MeshBuffer(MemoryBlock* block = nullptr);
  virtual ~MeshBuffer();
  MeshBuffer(const MeshBuffer&) = delete;
  MeshBuffer& operator=(const MeshBuffer&) = delete;

  // Face count n, index count 3n.
  virtual void SetFaceCount(int32_t n);

  // Replace the owned arrays with zeroed ones: count vertices of
  // vertexSize bytes, and 3 x count indices for count faces (SetFaceCount
  // follows).
  // False when there is no memory (the old array is kept).
  bool AllocateVertices(int32_t count, int32_t vertexSize);
  bool AllocateIndices(int32_t count);

  int32_t slot = -1;  // device buffer table entry; -1 = drawn from memory
  int32_t faceCount = 0;
  int32_t indexCount = 0;
  VertexShaderDesc* vertexShader = nullptr;
  uint8_t* vertices = nullptr;  // owned
  int32_t vertexCount = 0;
  int32_t stride = 0;          // set by upload and draw from the vertex format
  uint32_t bufferFlags = 0;
  intptr_t ownerWord = 0;      // not read by the renderer
  int32_t batchVertexCount = 0;
  int32_t normalizeNormals = 0;
  intptr_t ownerWord2 = 0;     // not read by the renderer
  MeshFace** faces = nullptr;  // faceCount sort records (transparent meshes)
  float centre[3] = {};
  float viewDepth = 0.0f;      // written by the transparent queue
  int32_t sorted = 0;          // 1 once the faces were sorted
  uint16_t* indices = nullptr;  // owned
  int32_t uploadIndexCount = 0;
  int32_t firstIndex = 0;
  int32_t baseVertex = 0;
  int32_t batchIndexCount = 0;
  uint16_t* indexWrite = nullptr;  // set by the index lock, cleared by the unlock

private:
  MemoryBlock* block_;
};
