/*
 * The Spec structures describe a scene as nested plain values. WriteScene walks them in a fixed
 * order (textures, materials, lights, animations) and writes each present section as a counted
 * chunk list through SceneFileBuilder. It hands each module to WriteModule, where each item's
 * layout decides which vertex fields AppendLayoutVertex writes. CapsRecordingGraphic keeps its own
 * copy of the capabilities, first filled from the base renderer, and answers capability queries
 * from it.
 */
#pragma once
// Scene files for the scene-object tests, described as plain structures
// (textures, materials, animations with levels and modules) and written with
// the chunk builder; a small TGA picture for the textures; and renderers
// that record what they are asked to do, with capabilities a test can set.
#include <cstdint>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "core/Matrix4.h"
#include "render/RecordingGraphic.h"

struct StageSpec {
  int32_t texture = 0;
  int32_t flags = 0;  // bit 0 wrap U, bit 1 wrap V
  // WriteScene packs arg1, arg2, operation and texGen into one byte each of a single int, so only
  // their low eight bits reach the file.
  int32_t arg1 = 1, arg2 = 3, operation = 4, texGen = 0;
};

struct MaterialSpec {
  std::string name;
  int32_t kind = 0;
  // A material therefore gets one default stage unless a test replaces the list.
  std::vector<StageSpec> stages = {StageSpec()};
};

// One item of one frame: triangles over consecutive vertices.
struct ItemGeometry {
  std::vector<Vector3> positions;  // a multiple of three
};

struct ModuleSpec {
  std::string name = "module";
  bool matrixModule = false;
  std::vector<Matrix4> matrices;  // one per frame of a matrix module
  // [frame][item]; a matrix module has one frame of geometry.
  std::vector<std::vector<ItemGeometry>> frames;
  // WriteModule takes the module's item count from this vector's size and reads that many items
  // from every frame, so each frame needs at least as many items.
  std::vector<int32_t> materials;  // per item
  // Layout 3 sets bits 1 and 2: colour and texture coordinates, no normal.
  std::vector<int32_t> layouts;    // per item, 3 when absent
  std::vector<int32_t> lights;
};

struct LevelSpec {
  float framesPerSecond = 24.0f;
  Vector3 boxMin{-1, -1, -1};
  Vector3 boxMax{1, 1, 1};
  std::vector<Vector3> frameVectors = {Vector3()};
  std::vector<ModuleSpec> modules;
};

struct AnimationSpec {
  std::string name = "anim";
  float duration = 0.0f;
  std::vector<LevelSpec> levels;
  std::vector<std::pair<std::string, int32_t>> intProperties;
};

struct LightSpec {
  int32_t type = 1;
  Vector3 position, direction, ambient, diffuse, specular;
};

struct SceneSpec {
  std::vector<std::string> textures;  // file names used unchanged
  std::vector<MaterialSpec> materials;
  std::vector<AnimationSpec> animations;
  std::vector<LightSpec> lights;
};

// A vertex in a layout (position, normal, colour, texture coordinates).
inline void AppendLayoutVertex(std::string& out, const Vector3& p, int32_t layout) {
  // Fields go in a fixed order (position, normal, colour, texture coordinates), so layout 3 gives
  // 12 + 4 + 8 = 24 bytes per vertex and layout 7 gives 36.
  out.append(reinterpret_cast<const char*>(&p), 12);
  if (layout & 4) {
    const float n[3] = {0, 1, 0};
    out.append(reinterpret_cast<const char*>(n), 12);
  }
  if (layout & 2) {
    const uint32_t colour = 0xFFFFFFFFu;
    out.append(reinterpret_cast<const char*>(&colour), 4);
  }
  if (layout & 1) {
    const float uv[2] = {0.5f, 0.25f};
    out.append(reinterpret_cast<const char*>(uv), 8);
  }
}

inline void WriteModule(SceneFileBuilder& b, const ModuleSpec& m) {
  const size_t items = m.materials.size();
  // Items past the end of layouts fall back to 3.
  auto layoutOf = [&](size_t item) { return item < m.layouts.size() ? m.layouts[item] : 3; };
  b.Begin(208, m.name.c_str());
  if (m.matrixModule) {
    std::string bytes;
    // Each matrix goes in as its 64 raw bytes, one after another; chunk 214 exists only for matrix
    // modules.
    for (const Matrix4& matrix : m.matrices) bytes.append(reinterpret_cast<const char*>(matrix.m), 64);
    b.Begin(214).Bytes(bytes.data(), bytes.size()).End();
  }
  b.Begin(209).Count(static_cast<uint32_t>(items));
  // One item chunk each, holding the material in chunk 35 and the layout in chunk 37.
  for (size_t i = 0; i < items; ++i) b.Begin(32).IntChunk(35, m.materials[i]).IntChunk(37, layoutOf(i)).End();
  b.ListEnd().End();
  std::string vertices, faces, faceCounts, vertexCounts;
  uint32_t faceTotal = 0;
  for (const auto& frame : m.frames) {
    for (size_t i = 0; i < items; ++i) {
      const std::vector<Vector3>& p = frame[i].positions;
      for (const Vector3& v : p) AppendLayoutVertex(vertices, v, layoutOf(i));
      for (size_t k = 0; k < p.size(); ++k) {
        // Indices restart at 0 for each item of each frame and refer to that item's own
        // consecutive vertices.
        const uint16_t index = static_cast<uint16_t>(k);
        faces.append(reinterpret_cast<const char*>(&index), 2);
      }
      // The face total runs over all frames and items; SmallScene's legs module, two frames of one
      // triangle, gives 2.
      faceTotal += static_cast<uint32_t>(p.size() / 3);
      faceCounts += Ints({static_cast<int32_t>(p.size() / 3)});
      vertexCounts += Ints({static_cast<int32_t>(p.size())});
    }
  }
  b.Begin(213).Count(faceTotal).Bytes(faces.data(), faces.size()).ListEnd().End();
  // The count written here is the byte length of the vertex data, not a vertex count: three
  // vertices at layout 3 give 72.
  b.Begin(212).Count(static_cast<uint32_t>(vertices.size())).Bytes(vertices.data(), vertices.size()).ListEnd().End();
  // Face counts and vertex counts hold one int per item, frame by frame, in the same order as the
  // vertex and face data.
  b.Begin(211).Bytes(faceCounts.data(), faceCounts.size()).End();
  b.Begin(210).Bytes(vertexCounts.data(), vertexCounts.size()).End();
  // The light list is written only when the module names lights.
  if (!m.lights.empty()) {
    b.Begin(215).Count(static_cast<uint32_t>(m.lights.size()));
    for (int32_t light : m.lights) b.Int(light);
    b.ListEnd().End();
  }
  b.End();
}

inline std::string WriteScene(const SceneSpec& spec) {
  SceneFileBuilder b;
  if (!spec.textures.empty()) {
    b.Begin(2).Count(static_cast<uint32_t>(spec.textures.size()));
    for (const std::string& t : spec.textures) b.Begin(64).CountedText(t.c_str()).End();
    b.ListEnd().End();
  }
  if (!spec.materials.empty()) {
    b.Begin(3).Count(static_cast<uint32_t>(spec.materials.size()));
    for (const MaterialSpec& m : spec.materials) {
      b.Begin(48, m.name.c_str()).IntChunk(49, m.kind);
      b.Begin(53).Count(static_cast<uint32_t>(m.stages.size()));
      for (const StageSpec& s : m.stages) {
        // With the defaults 1, 3, 4 and 0 the packed value is 0x00040301.
        const int32_t packed = (s.arg1 & 0xFF) | (s.arg2 & 0xFF) << 8 | (s.operation & 0xFF) << 16 |
                               (s.texGen & 0xFF) << 24;
        b.Begin(144).IntChunk(145, s.texture).IntChunk(146, s.flags).IntChunk(147, packed).End();
      }
      // The ListEnd and first End close the stage list chunk 53; the last End closes the material
      // chunk 48.
      b.ListEnd().End().End();
    }
    b.ListEnd().End();
  }
  if (!spec.lights.empty()) {
    b.Begin(7).Count(static_cast<uint32_t>(spec.lights.size()));
    for (const LightSpec& l : spec.lights) {
      b.Begin(160, "light").IntChunk(161, l.type);
      b.Vec3Chunk(162, l.position.x, l.position.y, l.position.z);
      b.Vec3Chunk(163, l.direction.x, l.direction.y, l.direction.z);
      b.Vec3Chunk(164, l.ambient.x, l.ambient.y, l.ambient.z);
      b.Vec3Chunk(165, l.diffuse.x, l.diffuse.y, l.diffuse.z);
      b.Vec3Chunk(166, l.specular.x, l.specular.y, l.specular.z);
      b.End();
    }
    b.ListEnd().End();
  }
  if (!spec.animations.empty()) {
    b.Begin(8).Count(static_cast<uint32_t>(spec.animations.size()));
    for (const AnimationSpec& a : spec.animations) {
      b.Begin(176, a.name.c_str()).FloatChunk(179, a.duration);
      if (!a.intProperties.empty()) {
        b.Begin(178).Count(static_cast<uint32_t>(a.intProperties.size()));
        // Each property becomes an int chunk named after its key.
        for (const auto& [name, value] : a.intProperties) b.IntChunk(225, value, name.c_str());
        b.ListEnd().End();
      }
      b.Begin(177).Count(static_cast<uint32_t>(a.levels.size()));
      for (const LevelSpec& l : a.levels) {
        b.Begin(192).FloatChunk(194, l.framesPerSecond);
        // The bounding box is one chunk holding the minimum and then the maximum vector.
        b.Begin(195).Vec3(l.boxMin.x, l.boxMin.y, l.boxMin.z).Vec3(l.boxMax.x, l.boxMax.y, l.boxMax.z).End();
        b.Begin(196).Count(static_cast<uint32_t>(l.frameVectors.size()));
        for (const Vector3& v : l.frameVectors) b.Vec3(v.x, v.y, v.z);
        b.ListEnd().End();
        b.Begin(197).Count(static_cast<uint32_t>(l.modules.size()));
        for (const ModuleSpec& m : l.modules) WriteModule(b, m);
        b.ListEnd().End();
        // Closes the level chunk 192.
        b.End();
      }
      b.ListEnd().End();
      // Closes the animation chunk 176.
      b.End();
    }
    b.ListEnd().End();
  }
  return b.Finish();
}

// A triangle at x offset dx.
inline ItemGeometry Triangle(float dx = 0.0f) {
  // The vertices are (dx,0,0), (dx+1,0,0) and (dx,1,0), so consecutive indices 0, 1, 2 form one
  // face.
  return ItemGeometry{{Vector3(dx, 0, 0), Vector3(dx + 1, 0, 0), Vector3(dx, 1, 0)}};
}

// An uncompressed 32-bit TGA picture of w x h pixels of one colour.
inline std::string TgaBytes(int w, int h, uint32_t argb = 0xFF808080u) {
  // The 18-byte header starts zeroed; byte 2 = 2 selects an uncompressed true-colour image, bytes
  // 12 to 15 hold width and height little-endian, byte 16 gives 32 bits per pixel and byte 17
  // gives 8 alpha bits.
  std::string out(18, '\0');
  out[2] = 2;
  out[12] = static_cast<char>(w & 0xFF);
  out[13] = static_cast<char>(w >> 8);
  out[14] = static_cast<char>(h & 0xFF);
  out[15] = static_cast<char>(h >> 8);
  out[16] = 32;
  out[17] = 8;
  // Every pixel is the same four bytes of argb in host byte order; TgaBytes(4, 2) gives 18 + 32 =
  // 50 bytes.
  for (int i = 0; i < w * h; ++i) out.append(reinterpret_cast<const char*>(&argb), 4);
  return out;
}

// A recording renderer whose capabilities a test sets.
class CapsRecordingGraphic : public RecordingGraphic {
public:
  // Filling caps from the base renderer lets a test change only the fields it cares about.
  CapsRecordingGraphic() { RecordingGraphic::GetDeviceCaps(&caps); }
  void GetDeviceCaps(DeviceCaps* out) override {
    if (!out) return;
    // The caller's adapter value survives; every other field is replaced by caps.
    const int32_t adapter = out->adapter;
    *out = caps;
    out->adapter = adapter;
  }
  DeviceCaps caps;
};
