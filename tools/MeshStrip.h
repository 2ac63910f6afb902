#pragma once
// Meshes drawn as triangle strips: n triangles use n + 2 indices.
#include <cstdint>

class MeshBuffer;

// Face count n, index count n + 2. A negative n, or one whose index count
// would not fit, changes nothing and returns false (log line).
bool SetStripFaceCount(MeshBuffer& mesh, int32_t n);
