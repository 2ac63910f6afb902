#pragma once
// Shared pieces of the scene tests: a scratch folder, the log capture, a
// scene loaded from bytes written to a file, and blobs of vertices.
#include <gtest/gtest.h>

#include <string>

#include "SceneFileBuilder.h"
#include "scene/SceneData.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

// Vertices of the 24-byte layout at the given positions.
inline std::string Vertices24(std::initializer_list<Vector3> points) {
  std::string out;
  for (const Vector3& p : points) AppendVertex(out, p.x, p.y, p.z);
  return out;
}

inline std::string Ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

// Writes bytes as dir/name and loads it into scene (path mode 1).
inline int LoadFile(SceneData& scene, const ScratchDir& dir, const std::string& name,
                    const std::string& bytes) {
  WriteWholeFile(dir / name, bytes);
  return scene.Load((dir / name).c_str(), nullptr, 1);
}

inline Vector3 PositionAt(const uint8_t* vertex) {
  Vector3 p;
  std::memcpy(&p, vertex, 12);
  return p;
}
