#pragma once
// Scene files for the kit tests: sprite sheets whose animations each hold
// one element with given texture coordinates (every two vertices cut one
// area), written with the scene tests' chunk builder; mesh scenes come from
// the scene-object fixtures.
#include <string>
#include <utility>
#include <vector>

#include "tests/scene/SceneObjectFixtures.h"

struct SheetAnimation {
  std::string name;
  // (u, v) of each vertex as the file holds it.
  std::vector<std::pair<float, float>> uvs;
  int32_t material = 0;
  int32_t layout = 3;  // 3: position, colour, (u, v); 7 adds a normal
};

// A scene of textures (one material each) and sheet animations.
inline std::string WriteSheetScene(const std::vector<std::string>& textures,
                                   const std::vector<SheetAnimation>& animations) {
  SceneFileBuilder b;
  b.Begin(2).Count(static_cast<uint32_t>(textures.size()));
  for (const std::string& t : textures) b.Begin(64).CountedText(t.c_str()).End();
  b.ListEnd().End();
  b.Begin(3).Count(static_cast<uint32_t>(textures.size()));
  for (size_t i = 0; i < textures.size(); ++i) {
    const std::string name = "m" + std::to_string(i);
    b.Begin(48, name.c_str()).IntChunk(49, 0);
    const int32_t packed = 1 | 3 << 8 | 4 << 16;
    b.Begin(53).Count(1);
    b.Begin(144).IntChunk(145, static_cast<int32_t>(i)).IntChunk(146, 0).IntChunk(147, packed).End();
    b.ListEnd().End().End();
  }
  b.ListEnd().End();

  b.Begin(8).Count(static_cast<uint32_t>(animations.size()));
  for (const SheetAnimation& a : animations) {
    std::string vertices, faces;
    for (size_t k = 0; k < a.uvs.size(); ++k) {
      const float p[3] = {static_cast<float>(k), 0.0f, 0.0f};
      vertices.append(reinterpret_cast<const char*>(p), 12);
      if (a.layout & 4) {
        const float n[3] = {0, 0, 1};
        vertices.append(reinterpret_cast<const char*>(n), 12);
      }
      const uint32_t colour = 0xFFFFFFFFu;
      vertices.append(reinterpret_cast<const char*>(&colour), 4);
      const float uv[2] = {a.uvs[k].first, a.uvs[k].second};
      vertices.append(reinterpret_cast<const char*>(uv), 8);
    }
    const int32_t faceCount = static_cast<int32_t>(a.uvs.size() / 3);
    for (int32_t k = 0; k < 3 * faceCount; ++k) {
      const uint16_t index = static_cast<uint16_t>(k);
      faces.append(reinterpret_cast<const char*>(&index), 2);
    }
    b.Begin(176, a.name.c_str()).FloatChunk(179, 0.0f);
    b.Begin(177).Count(1);
    b.Begin(192).FloatChunk(194, 24.0f);
    b.Begin(195).Vec3(-1, -1, -1).Vec3(1, 1, 1).End();
    b.Begin(196).Count(1).Vec3(0, 0, 0).ListEnd().End();
    b.Begin(197).Count(1);
    b.Begin(208, "sheet");
    b.Begin(209).Count(1);
    b.Begin(32).IntChunk(35, a.material).IntChunk(37, a.layout).End();
    b.ListEnd().End();
    b.Begin(213).Count(static_cast<uint32_t>(faceCount)).Bytes(faces.data(), faces.size()).ListEnd().End();
    b.Begin(212).Count(static_cast<uint32_t>(vertices.size())).Bytes(vertices.data(), vertices.size()).ListEnd().End();
    b.Begin(211).Bytes(Ints({faceCount}).data(), 4).End();
    b.Begin(210).Bytes(Ints({static_cast<int32_t>(a.uvs.size())}).data(), 4).End();
    b.End();       // module
    b.ListEnd().End();  // modules
    b.End();       // level
    b.ListEnd().End();  // levels
    b.End();       // animation
  }
  b.ListEnd().End();
  return b.Finish();
}

// Four quarters of the texture as the file holds them: each area's first
// vertex is its top-left corner, its second the bottom-right one, with v
// counted downwards from the top of the picture.
inline std::vector<std::pair<float, float>> QuarterUvs() {
  return {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.5f},
          {0.0f, 0.5f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
}
