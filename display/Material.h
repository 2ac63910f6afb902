#pragma once
// A material of a material kit: the render record its texture draws with,
// the rectangular areas cut out of that texture, and the character map that
// gives every character code (0..255) the area that draws it. Fonts are
// materials whose areas are glyphs; sprite sheets are materials whose areas
// are frames.
#include <cstdint>

#include "display/Area.h"

class AnimationInstance;
class MaterialKit;
class MemoryBlock;
struct MaterialDesc;
struct TextureDesc;

class Material {
public:
  static constexpr int kMapEntries = 256;

  // block holds the areas (the menu engine's block; null = system heap).
  Material(MaterialKit* kit, MemoryBlock* block);
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Takes the name of a material kit's animation, the render record of its
  // first element (of the first module of its finest level) and the areas
  // that the texture coordinates of that element's vertices cut out.
  void Init(AnimationInstance* animation);

  // Reads a character map file into the character map and the three entry
  // tables: a text file when the name ends in ".def", a list of character
  // codes otherwise. A file that cannot be opened or read leaves the map
  // and tables as they were. True when the map was replaced.
  bool ReadMapIndex(const char* fileName);

  // Texture requests. The material's texture record is the kit's texture
  // that its render record's first stage names. LoadTexture loads the
  // picture into the device texture (seen only while the kit is acquired);
  // LoadTextureTemp loads it into the renderer's staging pixels only, for
  // GetTexturePixel to read (0xAARRGGBB); OpenVideo plays a video into the
  // texture. Without a texture record they do nothing (log line), the pixel
  // reads 0.
  void LoadTexture(const char* fileName);
  void LoadTextureTemp(const char* fileName);
  uint32_t GetTexturePixel(int32_t x, int32_t y);
  int32_t OpenVideo(const char* fileName);
  TextureDesc* TextureRecord() const;

  // Name and render record as the kit found them (neither is owned).
  void SetName(const char* name) { name_ = name; }
  void SetRenderRecord(MaterialDesc* record) { renderRecord_ = record; }

  // Cuts the areas out of a vertex list of 24-byte vertices (u at byte 16,
  // v at byte 20): area i spans vertex 2i (top-left) to vertex 2i + 1
  // (bottom-right). The area count is kept in one byte, so it wraps at 256.
  // Each area gets the current map size, and the character map becomes the
  // identity over the areas (code i -> area i, every other code -> area 0).
  // False when memory runs out (the material then has no areas).
  bool BuildAreas(const uint8_t* vertices, int32_t vertexCount);

  // Map size in pixels: every area's pixel size and quads follow. Nothing
  // happens when the size is the one already stored.
  void SetMapSize(float width, float height);
  // The area that the character map gives to code & 0xFF; null when the
  // map names an area the material does not have (a character map file
  // with more entries than areas), or when there are no areas.
  Area* GetArea(uint32_t code) const;
  // Releases the areas; the map and tables stay.
  void Free();

  MaterialKit* Kit() const { return kit_; }
  const char* Name() const { return name_; }
  MaterialDesc* RenderRecord() const { return renderRecord_; }
  float MapWidth() const { return mapWidth_; }
  float MapHeight() const { return mapHeight_; }
  int32_t AreaCount() const { return areaCount_; }
  Area* AreaAt(int32_t i) const { return i >= 0 && i < areaCount_ ? areas_[i] : nullptr; }
  // Character code -> area index, and the three per-entry tables that a
  // character map file fills.
  uint8_t* CharacterMap() { return characterMap_; }
  const uint8_t* CharacterMap() const { return characterMap_; }
  uint8_t* EntryTable(int i) { return i >= 0 && i < 3 ? entryTables_[i] : nullptr; }

private:
  MaterialKit* kit_;
  MemoryBlock* block_;
  const char* name_ = nullptr;
  MaterialDesc* renderRecord_ = nullptr;
  float mapWidth_ = 1.0f;
  float mapHeight_ = 1.0f;
  uint8_t characterMap_[kMapEntries] = {};
  uint8_t entryTables_[3][kMapEntries] = {};
  Area** areas_ = nullptr;
  uint8_t areaCount_ = 0;
};
