#pragma once
// A drawable that blends a mesh vertex by vertex between two key frames of
// the same mesh. Both frames hold 36-byte vertices: position, normal (three
// floats each), colour (32-bit), texture coordinates (two floats). The
// result takes everything from frame A (counts, vertex shader, the shared
// index array) except the positions, which are mixed with frame B's.
#include <cstdint>

#include "render/MeshBuffer.h"

class MorphMeshBuffer {
public:
  static constexpr int32_t kVertexSize = 36;

  // block (may be null: the system heap) holds the blend cache.
  explicit MorphMeshBuffer(MemoryBlock* block = nullptr);
  ~MorphMeshBuffer();
  MorphMeshBuffer(const MorphMeshBuffer&) = delete;
  MorphMeshBuffer& operator=(const MorphMeshBuffer&) = delete;

  // The first call makes the cache: the result takes frame A's vertex
  // count, face and index counts, stride, vertex shader, owner word, index
  // array (shared, not copied), upload index count, first index and base
  // vertex. Later calls reuse them. Each call copies frame A's vertices
  // into the cache and sets every position to (1 - t) x A + t x B.
  //
  // t is taken within 0..1 (NaN as 0). Only the vertices that the cache,
  // frame A and frame B all hold are blended. A missing frame or vertex
  // array, or a frame whose stride is set and is not 36 bytes, blends
  // nothing (log line). Returns this morph buffer.
  MorphMeshBuffer* Blend(float t);

  MeshBuffer* frameA = nullptr;
  MeshBuffer* frameB = nullptr;
  MeshBuffer result;

  // The cache entries written by the last blend (0 before any).
  int32_t BlendedCount() const { return blended_; }

private:
  bool MakeCache();

  MemoryBlock* block_;
  int32_t blended_ = 0;
};
