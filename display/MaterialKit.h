#pragma once
// A kit of materials: a scene file whose animations (or meshes, for a file
// without animations) become materials for 2D sprites. Each material takes
// the render record and the texture coordinates of its animation's first
// element: every pair of vertices cuts one rectangular area (a frame of a
// sprite sheet or the glyph of a font) out of the texture.
#include <cstdint>

#include "display/Kit.h"

class Material;

class MaterialKit : public Kit {
public:
  MaterialKit(MenuEngine* engine, int32_t slot);
  // Frees the materials (before the scene object they point into).
  ~MaterialKit() override;

  // Loads the scene (nothing is uploaded until the kit is acquired), makes
  // every texture of it dithered or not as the kit is, draws every material
  // without the depth buffer and with alpha reference 1, and makes one
  // material per animation. Returns the number of materials. A file that
  // cannot be read gives a kit without materials. A kit loads once; a
  // second call changes nothing.
  int32_t Load(const char* fileName) override;

  // The first material whose name equals name byte for byte; null when
  // there is none.
  Material* FindMaterial(const char* name) const;
  // Every texture of the kit is dithered while it loads (from the next
  // upload on), or no longer.
  void SetDithering();
  void ClearDithering();

  int32_t MaterialCount() const { return materialCount_; }
  Material* GetMaterial(int32_t i) const;
  bool IsDithered() const { return dithered_ != 0; }

private:
  void SetTextureDither(bool on);
  void FreeMaterials();

  int32_t dithered_ = 0;
  int32_t materialCount_ = 0;
  Material** materials_ = nullptr;
};
