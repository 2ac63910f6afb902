// The parts of a component that place it in the tree: navigation links and
// the referrer lists behind them, position and size, the clip rectangle and
// the modulation colours.
#include "core/BlockMemory.h"
#include "core/ModulateARGB.h"
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "render/GraphicCommand.h"

void GuiComponent::SetRecord(GraphicCommand* record, void* data) {
  // A component without a display record has nothing to set.
  if (record == nullptr) return;
  record->data = data;
  // op is set only while there is data and the component is shown, so hiding or detaching stops
  // the record from running without freeing it.
  record->op = (data != nullptr && !IsHidden()) ? GC_Call : 0;
  record->next = nullptr;
}

GuiComponent* GuiComponent::GetUpComponent() const {
  // The own link wins, else the parent's result, recursively: a child without an up link gets its
  // parent's.
  if (up_ != nullptr) return up_;
  return parent_ != nullptr ? parent_->GetUpComponent() : nullptr;
}
GuiComponent* GuiComponent::GetDownComponent() const {
  if (down_ != nullptr) return down_;
  return parent_ != nullptr ? parent_->GetDownComponent() : nullptr;
}
GuiComponent* GuiComponent::GetLeftComponent() const {
  if (left_ != nullptr) return left_;
  return parent_ != nullptr ? parent_->GetLeftComponent() : nullptr;
}
GuiComponent* GuiComponent::GetRightComponent() const {
  if (right_ != nullptr) return right_;
  return parent_ != nullptr ? parent_->GetRightComponent() : nullptr;
}

void GuiComponent::SetLink(GuiComponent*& link, GuiComponent* target) {
  // Re-setting the same target returns early, so the referrer entry is not touched twice.
  if (link == target) return;
  GuiComponent* old = link;
  link = target;
  // One referrer entry stands for all of this component's links to a target, so the old target
  // drops it only when none of the four still points there.
  if (old != nullptr && !LinksTo(old)) old->RemoveReferrer(this, false);
  if (target != nullptr) target->AddReferrer(this);
}

bool GuiComponent::HasReferrer(const GuiComponent* r) const {
  // Scans the whole capacity, since removals leave null holes between entries.
  for (int32_t i = 0; i < referrerCapacity_; ++i)
    if (referrers_[i] == r) return true;
  return false;
}

void GuiComponent::AddReferrer(GuiComponent* r) {
  // A duplicate is ignored, keeping one entry per referrer.
  if (r == nullptr || HasReferrer(r)) return;
  if (referrerCount_ >= referrerCapacity_) {
    // The next power of two above the capacity: 0 gives 2, 2 gives 4.
    int32_t capacity = 2;
    while (capacity <= referrerCapacity_) capacity *= 2;
    auto* grown = static_cast<GuiComponent**>(
        ReallocFrom(block_, referrers_, sizeof(GuiComponent*) * capacity));
    // When the block is full, r is not recorded.
    if (grown == nullptr) return;
    for (int32_t i = referrerCapacity_; i < capacity; ++i) grown[i] = nullptr;
    referrers_ = grown;
    referrerCapacity_ = capacity;
  }
  // Takes the first null slot, reusing holes left by removals.
  for (int32_t i = 0; i < referrerCapacity_; ++i) {
    if (referrers_[i] != nullptr) continue;
    referrers_[i] = r;
    ++referrerCount_;
    return;
  }
}

void GuiComponent::RemoveReferrer(GuiComponent* r, bool clearLinks) {
  for (int32_t i = 0; i < referrerCapacity_; ++i) {
    if (referrers_[i] != r) continue;
    referrers_[i] = nullptr;
    --referrerCount_;
    break;
  }
  if (!clearLinks) return;
  // The virtual setters are used so a subclass sees the cleared link.
  if (up_ == r) SetUpComponent(nullptr);
  if (down_ == r) SetDownComponent(nullptr);
  if (left_ == r) SetLeftComponent(nullptr);
  if (right_ == r) SetRightComponent(nullptr);
}

void GuiComponent::ReleaseLinks() {
  // Withdraw from the components this one points to (directly, without the
  // virtual setters: the component is being destroyed).
  GuiComponent* links[4] = {up_, down_, left_, right_};
  up_ = down_ = left_ = right_ = nullptr;
  for (GuiComponent* t : links)
    if (t != nullptr) t->RemoveReferrer(this, false);
  // Every component pointing here loses those links.
  for (int32_t i = 0; i < referrerCapacity_; ++i) {
    GuiComponent* r = referrers_[i];
    if (r == nullptr) continue;
    referrers_[i] = nullptr;
    --referrerCount_;
    // Fields are written directly rather than through SetLink: this referrer's entry is already
    // being dropped here.
    if (r->up_ == this) r->up_ = nullptr;
    if (r->down_ == this) r->down_ = nullptr;
    if (r->left_ == this) r->left_ = nullptr;
    if (r->right_ == this) r->right_ = nullptr;
    RemoveReferrer(r, false);
  }
  FreeFrom(block_, referrers_);
  referrers_ = nullptr;
  referrerCapacity_ = referrerCount_ = 0;
}

void GuiComponent::StretchToPixX(float width) {
  width_ = width;
  clipValid_ = 0;
}

void GuiComponent::StretchToPixY(float height) {
  height_ = height;
  clipValid_ = 0;
}

void GuiComponent::ResetPosition() {
  relX_ = relY_ = 0;
  // MoveBy by the negated absolute position brings it to 0 and invalidates the geometry through
  // the virtual call.
  MoveBy(-absX_, -absY_);
  absX_ = absY_ = 0;
  clipValid_ = 0;
}

void GuiComponent::MoveTo(float x, float y) {
  // The move is the change of relative position: relX_ from 10 to 25 gives dx 15.
  float dx = x - relX_, dy = y - relY_;
  relX_ = x;
  relY_ = y;
  MoveBy(dx, dy);
}

void GuiComponent::MoveBy(float dx, float dy) {
  absX_ += dx;
  absY_ += dy;
  InvalidateGeometry();
}

void GuiComponent::GetClipRect(float rect[4]) {
  GuiComponent* c = this;
  while (c != nullptr && !c->clip_) c = c->parent_;
  if (c == nullptr) {
    manager_.GetScreenRect(rect);
    return;
  }
  if (!c->clipValid_) {
    // Its own rectangle cut by the parent's clip rectangle: spanning 0..100 under a parent clip of
    // 20..80 gives 20..80.
    float r[4] = {c->absX_, c->absY_, c->absX_ + c->width_, c->absY_ + c->height_};
    if (c->parent_ != nullptr) {
      float p[4];
      c->parent_->GetClipRect(p);
      if (p[0] > r[0]) r[0] = p[0];
      if (p[1] > r[1]) r[1] = p[1];
      if (p[2] < r[2]) r[2] = p[2];
      if (p[3] < r[3]) r[3] = p[3];
    }
    for (int i = 0; i < 4; ++i) c->clipRect_[i] = r[i];
    // Cached until InvalidateGeometry or a stretch clears clipValid_.
    c->clipValid_ = 1;
  }
  for (int i = 0; i < 4; ++i) rect[i] = c->clipRect_[i];
}

uint32_t GuiComponent::GetFinalModulate() const {
  return ModulateARGB(modulation_, inheritedModulation_);
}
