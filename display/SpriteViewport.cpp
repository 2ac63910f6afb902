/*
 * Places a 3D scene's display list inside the container's rectangle. Its four records set the
 * sprite's own viewport, clear depth, call the scene list given to SetSceneDL and restore the
 * engine's viewport. Rebuild recomputes that viewport in whole pixels from the container
 * placement.
 */
#include "display/SpriteViewport.h"

#include <algorithm>

#include "display/MenuEngine.h"
#include "display/SpriteContainer.h"

SpriteViewport::SpriteViewport(MenuEngine* engine, int32_t slot) : DisplayObject(engine, slot) {
  viewport_.x = 0;
  viewport_.y = 0;
  viewport_.width = 1;
  viewport_.height = 1;
  viewport_.minZ = 0.0f;
  viewport_.maxZ = 1.0f;
  records_ = NewChain(kRecords);
  if (records_) {
    records_[0].op = GC_SetViewport;
    records_[0].data = &viewport_;
    records_[1].op = GC_ClearZ;
    records_[2].op = 0;
    records_[3].op = GC_SetViewport;
    // The renderer only reads the engine's viewport.
    records_[3].data = engine ? const_cast<ViewportDesc*>(&engine->Viewport()) : nullptr;
    // Without an engine there is no viewport to restore, so that record is switched off.
    if (!engine) records_[3].op = 0;
    for (int32_t i = 0; i < kRecords; ++i) pointers_[i] = &records_[i];
    displayList_ = pointers_;
    displayListLength_ = kRecords;
  }
  creationChain_ = NewChain(1);
  releaseChain_ = NewChain(1);
}

SpriteViewport::~SpriteViewport() {
  displayList_ = nullptr;
  displayListLength_ = 0;
  FreeChain(records_);
}

void SpriteViewport::SetSceneDL(GraphicCommand* displayList) {
  if (records_) {
    records_[2].op = GC_Call;
    records_[2].data = displayList;
  }
  Invalidate();
}

GraphicCommand* SpriteViewport::GetSceneDL() const {
  return records_ ? static_cast<GraphicCommand*>(records_[2].data) : nullptr;
}

namespace {

// Whole pixels: 0.5 added, then cut toward zero; negative values stop at 0
// (the viewport's fields are unsigned).
uint32_t Pixels(float v) {
  // 3.4 gives 3, 3.5 gives 4 and -0.7 gives 0.
  const float r = v + 0.5f;
  return r <= 0.0f ? 0u : static_cast<uint32_t>(r);
}

}  // namespace

void SpriteViewport::Rebuild() {
  dirty_ = 0;
  if (!container_) return;
  const SpritePlacement p = container_->Placement();
  // An alignment outside 0 to 4 keeps the viewport's previous position and size on that axis.
  const bool hMode = p.hAlign >= 0 && p.hAlign <= 4;
  const bool vMode = p.vAlign >= 0 && p.vAlign <= 4;
  float x = static_cast<float>(viewport_.x);
  float y = static_cast<float>(viewport_.y);
  float width = static_cast<float>(viewport_.width);
  float height = static_cast<float>(viewport_.height);
  if (hMode) {
    x = p.hotspotX + p.x;
    width = p.width;
  }
  if (vMode) {
    y = p.hotspotY + p.y;
    height = p.height;
  }
  // Alignment 4 on either axis gives a 4:3 box whose width is the smaller side: a 200 by 120
  // placement gives 120 by 90.
  if (p.hAlign == 4 || p.vAlign == 4) {
    const float m = std::min(p.width, p.height);
    width = m;
    height = 0.75f * m;
  }
  viewport_.x = Pixels(x);
  viewport_.y = Pixels(y);
  viewport_.width = Pixels(width);
  viewport_.height = Pixels(height);
}
