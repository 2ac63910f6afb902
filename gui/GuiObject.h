#pragma once
// A component that holds other components in numbered slots. Scripts make
// one with the native "NewObject"; mounting a child makes this object its
// parent, so the child's unhandled messages can climb to it.
#include <cstdint>

#include "gui/GuiComponent.h"

class GuiObject : public GuiComponent {
public:
  explicit GuiObject(GuiManager& manager);
  // Deletes every child still in a slot (no Destroy message is sent then);
  // a child already queued for deletion is only taken out, and the queue
  // deletes it.
  ~GuiObject() override;

  int IsObject() const override { return 1; }

  int32_t SlotCount() const { return slotCount_; }
  // Grows the slots to n (never shrinks). False when the block is full.
  bool SetComponentNumber(int32_t n);
  // Puts child into a free slot below the slot count. False, with a log
  // line, for a slot outside the slots, an occupied slot, a child that
  // already has a parent or one of this object's ancestors.
  bool MountAt(GuiComponent* child, int32_t slot);
  // Takes the child out of a slot; null when the slot is empty or outside
  // the slots.
  GuiComponent* Unmount(int32_t slot);
  // The child in a slot; null when empty or outside the slots.
  GuiComponent* GetComponent(int32_t slot) const {
    return (slot >= 0 && slot < slotCount_) ? children_[slot] : nullptr;
  }

private:
  friend class GuiComponent;
  // A child that is being deleted leaves its slot.
  void DropChild(GuiComponent* child);

  int32_t slotCount_ = 0;
  GuiComponent** children_ = nullptr;
};
