#include "tools/MorphMeshBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"

namespace {

// A frame that can be read as 36-byte vertices: a stride not yet set (0,
// before the first upload) is taken as 36.
bool Readable(const MeshBuffer* frame, const char* which) {
  if (!frame || !frame->vertices || frame->vertexCount < 0) {
    Log("MorphMeshBuffer: frame %s has no vertices\n", which);
    return false;
  }
  if (frame->stride != 0 && frame->stride != MorphMeshBuffer::kVertexSize) {
    Log("MorphMeshBuffer: frame %s has %d-byte vertices, not %d\n", which, frame->stride,
        MorphMeshBuffer::kVertexSize);
    return false;
  }
  return true;
}

}  // namespace

MorphMeshBuffer::MorphMeshBuffer(MemoryBlock* block) : result(nullptr), block_(block) { result.vertices = nullptr; }

MorphMeshBuffer::~MorphMeshBuffer() {
  FreeFrom(block_, result.vertices);
  result.vertices = nullptr;
  // The index array belongs to frame A.
  result.indices = nullptr;
}

bool MorphMeshBuffer::MakeCache() {
  const size_t bytes = static_cast<size_t>(frameA->vertexCount) * kVertexSize;
  auto* cache = static_cast<uint8_t*>(AllocFrom(block_, bytes));
  if (!cache) {
    Log("MorphMeshBuffer: no memory for %d vertices\n", frameA->vertexCount);
    return false;
  }
  std::memset(cache, 0, bytes);
  result.vertices = cache;
  result.faceCount = frameA->faceCount;
  result.indexCount = frameA->indexCount;
  result.vertexCount = frameA->vertexCount;
  result.stride = frameA->stride;
  result.vertexShader = frameA->vertexShader;
  result.ownerWord = frameA->ownerWord;
  result.indices = frameA->indices;
  result.uploadIndexCount = frameA->uploadIndexCount;
  result.firstIndex = frameA->firstIndex;
  result.baseVertex = frameA->baseVertex;
  return true;
}

MorphMeshBuffer* MorphMeshBuffer::Blend(float t) {
  if (!Readable(frameA, "A") || !Readable(frameB, "B")) return this;
  if (!result.vertices && !MakeCache()) return this;
  if (!(t >= 0.0f)) t = 0.0f;  // NaN too
  if (t > 1.0f) t = 1.0f;
  const float s = 1.0f - t;
  // Frames may have shrunk or grown since the cache was made: only the
  // vertices all three hold are touched.
  const int32_t count = std::min({result.vertexCount, frameA->vertexCount, frameB->vertexCount});
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(i) * kVertexSize;
    uint8_t* out = result.vertices + at;
    std::memcpy(out, frameA->vertices + at, kVertexSize);
    float a[3];
    float b[3];
    std::memcpy(a, frameA->vertices + at, sizeof a);
    std::memcpy(b, frameB->vertices + at, sizeof b);
    const float mixed[3] = {s * a[0] + t * b[0], s * a[1] + t * b[1], s * a[2] + t * b[2]};
    std::memcpy(out, mixed, sizeof mixed);
  }
  blended_ = count;
  return this;
}
