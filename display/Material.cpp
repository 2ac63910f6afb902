/*
 * Owns a material's areas in the engine's block: BuildAreas cuts them from vertex pairs and resets
 * the character map, SetMapSize resizes them, GetArea looks one up by character code, and Free
 * releases them.
 */
#include "display/Material.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "display/MenuEngine.h"

Material::Material(MaterialKit* kit, MemoryBlock* block) : kit_(kit), block_(block) {}

Material::~Material() { Free(); }

bool Material::BuildAreas(const uint8_t* vertices, int32_t vertexCount) {
  Free();
  // The count is the number of vertex pairs, kept to one byte: 514 vertices give 257 pairs, which
  // is stored as 1.
  const int32_t count = vertices && vertexCount > 0 ? (vertexCount / 2) & 0xFF : 0;
  if (count > 0) {
    areas_ = static_cast<Area**>(AllocFrom(block_, sizeof(Area*) * count));
    if (!areas_) return false;
    // The slots are nulled first so that Free, after a failed allocation, skips the ones never
    // filled.
    std::memset(areas_, 0, sizeof(Area*) * count);
    const float scale = MenuEngine::GetUnitScale();
    for (int32_t i = 0; i < count; ++i) {
      void* memory = AllocFrom(block_, sizeof(Area));
      if (!memory) {
        // Free walks only areaCount_ entries, so it is set to the number of areas built so far.
        areaCount_ = static_cast<uint8_t>(i);
        Free();
        return false;
      }
      Area* area = new (memory) Area();
      float a[2], b[2];
      // Vertex 2i starts 48i bytes in, and its (u, v) pair sits at byte 16 of it.
      std::memcpy(a, vertices + (2 * i) * 24 + 16, sizeof a);
      std::memcpy(b, vertices + (2 * i + 1) * 24 + 16, sizeof b);
      area->SetCorners(a[0], a[1], b[0], b[1]);
      area->SetMapSize(scale * mapWidth_, scale * mapHeight_);
      areas_[i] = area;
    }
  }
  areaCount_ = static_cast<uint8_t>(count);
  for (int i = 0; i < kMapEntries; ++i) characterMap_[i] = i < count ? static_cast<uint8_t>(i) : 0;
  return true;
}

void Material::SetMapSize(float width, float height) {
  if (width == mapWidth_ && height == mapHeight_) return;
  mapWidth_ = width;
  mapHeight_ = height;
  const float scale = MenuEngine::GetUnitScale();
  for (int32_t i = 0; i < areaCount_; ++i) areas_[i]->SetMapSize(scale * width, scale * height);
}

Area* Material::GetArea(uint32_t code) const {
  const uint8_t index = characterMap_[code & 0xFF];
  return index < areaCount_ ? areas_[index] : nullptr;
}

void Material::Free() {
  if (areas_) {
    for (int32_t i = 0; i < areaCount_; ++i) {
      if (areas_[i]) {
        areas_[i]->~Area();
        FreeFrom(block_, areas_[i]);
      }
    }
    FreeFrom(block_, areas_);
  }
  areas_ = nullptr;
  areaCount_ = 0;
}
