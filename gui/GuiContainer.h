#pragma once
// A component that shows one sprite of the menu engine: a picture, a text
// or a graph. The container hands the sprite its rectangle, colours,
// placement and clipping (the sprite reads them when it rebuilds) and asks it
// to rebuild whenever one of them changes. Scripts make one with the native
// "NewContainer"; the container owns its sprite and deletes it through the
// menu engine.
#include <cstdint>

#include "display/SpriteContainer.h"
#include "gui/GuiComponent.h"

class DisplayObject;

class GuiContainer : public GuiComponent, public SpriteContainer {
public:
  explicit GuiContainer(GuiManager& manager);
  // Deletes the sprite through the menu engine, then the component.
  ~GuiContainer() override;

  int IsContainer() const override { return 1; }
  void UpdateVisibility() override;
  void StretchToPixX(float width) override;
  void StretchToPixY(float height) override;
  void SetColor(uint32_t argb) override;
  void SetModulateColor(uint32_t argb) override;
  void UpdateColor(uint32_t argb) override;
  void InvalidateGeometry() override;
  void MoveBy(float dx, float dy) override;

  // Shows sprite in place of the one attached before, which is deleted
  // through the menu engine. Null only deletes the old sprite. A sprite
  // that another container holds is refused (log line): two owners would
  // delete it twice.
  void AttachSprite(DisplayObject* sprite);
  DisplayObject* Sprite() const { return sprite_; }

  void SetScale(float scale);
  void SetXHotspot(float x);
  void SetYHotspot(float y);
  void SetHAlign(int32_t align);
  void SetVAlign(int32_t align);
  // Extra spacing of a text; takes effect at the sprite's next rebuild.
  void SetOffset(float x, float y) {
    offsetX_ = x;
    offsetY_ = y;
  }
  float Scale() const { return scale_; }
  float XHotspot() const { return hotspotX_; }
  float YHotspot() const { return hotspotY_; }
  int32_t HAlign() const { return hAlign_; }
  int32_t VAlign() const { return vAlign_; }
  uint32_t Colour() const { return colour_; }
  float OffsetX() const { return offsetX_; }
  float OffsetY() const { return offsetY_; }

  // What the sprite reads.
  SpritePlacement Placement() const override;
  void ClipRectangle(float rect[4]) override { GetClipRect(rect); }

private:
  // The sprite lays itself out again at the menu engine's next update.
  void RefreshSprite();

  DisplayObject* sprite_ = nullptr;
  int32_t hAlign_ = 0;
  int32_t vAlign_ = 0;
  uint32_t colour_ = 0xFFFFFFFFu;
  float scale_ = 1.0f;
  float offsetX_ = 0.0f;
  float offsetY_ = 0.0f;
  float hotspotX_ = 0.0f;
  float hotspotY_ = 0.0f;
};
