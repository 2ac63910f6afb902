#pragma once
// The base of the 2D sprites (text and area sprites, graphs): the material
// of a material kit that the sprite shows, the sprite's own copy of that
// material's render record (which its display list's head applies), its
// fill mode, shading and blending modes, and the text measures that the
// scripts lay menus out with.
#include <cstdint>

#include "display/DisplayObject.h"
#include "render/MaterialDesc.h"

class Material;

class Sprite2DBase : public DisplayObject {
public:
  Sprite2DBase(MenuEngine* engine, int32_t slot);

  virtual Material* GetMaterial() { return material_; }
  // Applies the next time the display list runs; no rebuild is queued.
  virtual void SetFillMode(int32_t mode) { fillMode_ = mode; }
  // Shows the material: copies its render record, switches the head record
  // to apply that copy, takes the engine's default shading and blending
  // modes and queues a rebuild. Later changes of the material's own record
  // do not reach the sprite (its textures do).
  virtual void SetMaterial(Material* material);
  // Colour and alpha flags of stage 0 or 1 of the sprite's own record.
  virtual void SetShadingMode(uint32_t colourMode, uint32_t alphaMode, int32_t stage);
  // Blend mode of the sprite's own record; a record that blends with alpha
  // (mode 8) keeps it.
  virtual void SetBlendingMode(int32_t mode);
  virtual void SetArea(uint8_t area) = 0;
  virtual void SetText(const char* text) = 0;
  virtual uint8_t GetArea() = 0;
  // A material of the kit is forgotten: the head record no longer applies
  // the copy of its render record, whose links into the kit are cleared, and
  // the sprite lays itself out again without areas (it draws nothing of the
  // kit and its text measures nothing) until a new material is set.
  void ForgetKit(const Kit* kit) override;

  // Depth mode of the sprite's own record (set it after the material, which
  // overwrites it); no rebuild is queued.
  void SetZBufferMode(int32_t readWriteMode, int32_t compare);
  int32_t GetZBufferRWMode() const { return materialRecord_.depth.mode; }
  int32_t GetZBufferCompare() const { return materialRecord_.depth.compare; }

  // Text measures in pixels from the areas of the material's character map,
  // for a text that need not be the sprite's own: the width of the last
  // line, the width of the widest line, and the height (one line height per
  // line break, plus one). They leave out the character and line spacing
  // that the text layout adds.
  float PrecalcTextWidth(const char* text) const;
  float PrecalcMaxTextWidth(const char* text) const;
  float PrecalcTextHeight(const char* text) const;

  MaterialDesc& MaterialRecord() { return materialRecord_; }
  const MaterialDesc& MaterialRecord() const { return materialRecord_; }
  int32_t FillMode() const { return fillMode_; }

protected:
  MaterialDesc materialRecord_;
  Material* material_ = nullptr;
  int32_t fillMode_ = 1;
};
