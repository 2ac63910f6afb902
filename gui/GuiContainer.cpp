/*
 * A component that shows one display sprite: it takes ownership of the sprite, points its display
 * record at the sprite's display list, and keeps the placement values that Placement hands out.
 * Each setter of position, size, colour, modulation, scale, hotspot or alignment stores its value
 * and then calls the sprite's Invalidate.
 */
#include "gui/GuiContainer.h"

#include "core/Log.h"
#include "display/DisplayObject.h"
#include "display/MenuEngine.h"
#include "render/GraphicCommand.h"

GuiContainer::GuiContainer(GuiManager& manager) : GuiComponent(manager) {}

// Detaching with null also deletes the sprite held.
GuiContainer::~GuiContainer() { AttachSprite(nullptr); }

void GuiContainer::RefreshSprite() {
  if (sprite_ != nullptr) sprite_->Invalidate();
}

void GuiContainer::AttachSprite(DisplayObject* sprite) {
  // Attaching the sprite already held only refreshes the record.
  if (sprite != nullptr && sprite == sprite_) {
    SetRecord(displayRecord_, sprite_->DisplayList());
    return;
  }
  // A sprite that belongs to another container is refused and the current one kept.
  if (sprite != nullptr && sprite->Container() != nullptr) {
    Log("Gui: the sprite of slot %d already belongs to a container\n", sprite->Slot());
    return;
  }
  if (sprite_ != nullptr) {
    DisplayObject* old = sprite_;
    sprite_ = nullptr;
    // The record must not run the old sprite's list once it is freed.
    SetRecord(displayRecord_, nullptr);
    old->SetContainer(nullptr);
    // The old sprite is deleted through its engine; one without an engine is only detached.
    if (old->Engine() != nullptr) old->Engine()->DeleteSprite(old);
  }
  sprite_ = sprite;
  if (sprite_ != nullptr) sprite_->SetContainer(this);
  SetRecord(displayRecord_, sprite_ != nullptr ? sprite_->DisplayList() : nullptr);
}

void GuiContainer::UpdateVisibility() {
  // Re-evaluates the record against the hidden flag and the current sprite.
  SetRecord(displayRecord_, sprite_ != nullptr ? sprite_->DisplayList() : nullptr);
}

void GuiContainer::StretchToPixX(float width) {
  GuiComponent::StretchToPixX(width);
  RefreshSprite();
}

void GuiContainer::StretchToPixY(float height) {
  GuiComponent::StretchToPixY(height);
  RefreshSprite();
}

void GuiContainer::SetColor(uint32_t argb) {
  colour_ = argb;
  RefreshSprite();
}

void GuiContainer::SetModulateColor(uint32_t argb) {
  // An unchanged modulation skips the refresh.
  if (modulation_ == argb) return;
  modulation_ = argb;
  RefreshSprite();
}

void GuiContainer::UpdateColor(uint32_t argb) {
  if (inheritedModulation_ == argb) return;
  inheritedModulation_ = argb;
  RefreshSprite();
}

void GuiContainer::InvalidateGeometry() {
  GuiComponent::InvalidateGeometry();
  RefreshSprite();
}

void GuiContainer::MoveBy(float dx, float dy) {
  GuiComponent::MoveBy(dx, dy);
  RefreshSprite();
}

void GuiContainer::SetScale(float scale) {
  if (scale == scale_) return;
  scale_ = scale;
  RefreshSprite();
}

void GuiContainer::SetXHotspot(float x) {
  hotspotX_ = x;
  RefreshSprite();
}

void GuiContainer::SetYHotspot(float y) {
  hotspotY_ = y;
  RefreshSprite();
}

void GuiContainer::SetHAlign(int32_t align) {
  hAlign_ = align;
  RefreshSprite();
}

void GuiContainer::SetVAlign(int32_t align) {
  vAlign_ = align;
  RefreshSprite();
}

SpritePlacement GuiContainer::Placement() const {
  SpritePlacement p;
  p.x = absX_;
  p.y = absY_;
  p.width = width_;
  p.height = height_;
  p.hotspotX = hotspotX_;
  p.hotspotY = hotspotY_;
  p.scale = scale_;
  p.offsetX = offsetX_;
  p.offsetY = offsetY_;
  p.hAlign = hAlign_;
  p.vAlign = vAlign_;
  p.colour = colour_;
  // The component's own modulation combined with the inherited one.
  p.finalModulate = GetFinalModulate();
  p.clip = clip_;
  return p;
}
