/*
 * Sets a strip mesh's face count and an index count two higher, refusing counts that cannot fit.
 */
#include "tools/MeshStrip.h"

#include <cstdint>

#include "core/Log.h"
#include "render/MeshBuffer.h"

bool SetStripFaceCount(MeshBuffer& mesh, int32_t n) {
  if (n < 0 || n > INT32_MAX - 2) {
    Log("SetStripFaceCount: %d is not a face count\n", n);
    return false;
  }
  mesh.faceCount = n;
  mesh.indexCount = n + 2;
  return true;
}
