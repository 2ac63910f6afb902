/*
 * Owns a mesh's vertex and index arrays, taken from and returned to the memory block given at
 * construction. Each allocation zeroes a fresh array before the old one is freed, so a failed
 * allocation leaves the mesh as it was.
 */
#include "render/MeshBuffer.h"

#include <cstring>

#include "core/BlockMemory.h"

MeshBuffer::MeshBuffer(MemoryBlock* block) : block_(block) {}

MeshBuffer::~MeshBuffer() {
  FreeFrom(block_, vertices);
  FreeFrom(block_, indices);
}

void MeshBuffer::SetFaceCount(int32_t n) {
  faceCount = n;
  indexCount = 3 * n;
}

bool MeshBuffer::AllocateVertices(int32_t count, int32_t vertexSize) {
  if (count < 0 || vertexSize < 0) return false;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(vertexSize);
  auto* fresh = static_cast<uint8_t*>(AllocFrom(block_, bytes));
  if (!fresh) return false;
  std::memset(fresh, 0, bytes);
  FreeFrom(block_, vertices);
  vertices = fresh;
  vertexCount = count;
  stride = vertexSize;
  return true;
}

bool MeshBuffer::AllocateIndices(int32_t count) {
  // The cap keeps 3 x count within int32, so indexCount cannot overflow. For example, 2 faces give
  // 6 indices, which is 12 bytes.
  if (count < 0 || count > 0x7FFFFFFF / 3) return false;
  const size_t bytes = static_cast<size_t>(count) * 3 * sizeof(uint16_t);
  auto* fresh = static_cast<uint16_t*>(AllocFrom(block_, bytes));
  if (!fresh) return false;
  std::memset(fresh, 0, bytes);
  FreeFrom(block_, indices);
  indices = fresh;
  SetFaceCount(count);
  uploadIndexCount = indexCount;
  return true;
}
