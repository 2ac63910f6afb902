#pragma once
// A component that holds other components in numbered slots. Scripts make
// one with the native "NewObject"; mounting a child makes this object its
// parent, so the child's unhandled messages can climb to it.
//
// The children are drawn in a drawing order: the object's display record
// starts at the backmost child (the tail) and each child's slot record
// chains to the one in front of it; the frontmost (the head) is drawn last.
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
  // Routes an event to the right child (the one under the pointer, the
  // captured one, the focused one, or every child for Destroy), then runs
  // this object's own handler when no child handled it or the handler is
  // forced.
  int FireEvent(const ScriptArgList& message) override;
  void UpdateVisibility() override;
  GuiComponent* GetFocusComponent() override;
  void StretchToPixX(float width) override;
  void StretchToPixY(float height) override;
  void SetColor(uint32_t argb) override;
  void SetModulateColor(uint32_t argb) override;
  void UpdateColor(uint32_t argb) override;
  void InvalidateGeometry() override;
  void MoveBy(float dx, float dy) override;

  int32_t SlotCount() const { return slotCount_; }
  // Grows the slots to n (never shrinks). False when the block is full.
  bool SetComponentNumber(int32_t n);
  // Puts child into a free slot below the slot count, in front of its
  // siblings and moved by this object's position. False, with a log line,
  // for a slot outside the slots, an occupied slot, a child that already
  // has a parent or one of this object's ancestors.
  bool MountAt(GuiComponent* child, int32_t slot);
  // Mounts child in the first free slot (growing the slots to the next
  // power of two when all are taken); the slot, or -1 when refused.
  int32_t MountFirstFree(GuiComponent* child);
  // Takes the child out of a slot; null when the slot is empty or outside
  // the slots.
  GuiComponent* Unmount(int32_t slot);
  // The child in a slot; null when empty or outside the slots.
  GuiComponent* GetComponent(int32_t slot) const {
    return (slot >= 0 && slot < slotCount_) ? children_[slot] : nullptr;
  }
  // Moves the child of a slot to the front or the back of the drawing order.
  void GoToForeground(int32_t slot);
  void GoToBackground(int32_t slot);
  // Gives the focus to the child of a slot (and the path from the root to
  // this object): LoseFocus to the child that had it, GainFocus to the new
  // one. Nothing when the slot is empty, the child has the focus already or
  // the focused child holds its focus lock.
  void GiveFocus(int32_t slot);

  GuiComponent* Head() const { return head_; }
  GuiComponent* Tail() const { return tail_; }
  GuiComponent* FocusedChild() const { return focused_; }
  GuiComponent* CapturedChild() const { return captured_; }
  GuiComponent* HoveredChild() const { return hovered_; }
  GraphicCommand* SlotRecord(int32_t slot) const {
    return (slot >= 0 && slot < slotCount_) ? slotRecords_[slot] : nullptr;
  }

protected:
  GuiComponent* focused_ = nullptr;
  GuiComponent* captured_ = nullptr;
  GuiComponent* hovered_ = nullptr;

private:
  friend class GuiComponent;
  // A child that is being deleted leaves its slot.
  void DropChild(GuiComponent* child);
  // The object's own record: the tail's slot record, or nothing.
  void RefreshRecord();
  GraphicCommand* RecordOf(const GuiComponent* child) const {
    return child != nullptr ? SlotRecord(child->Slot()) : nullptr;
  }
  void LinkAsHead(GuiComponent* child);
  // Event routing helpers.
  bool OwnsChild(const GuiComponent* child) const;
  int SendPointerNotice(GuiComponent* child, int32_t e, float x, float y, int32_t button);
  int RouteToHit(const ScriptArgList& message, float x, float y, bool press);
  void Unlink(GuiComponent* child);

  int32_t slotCount_ = 0;
  GuiComponent** children_ = nullptr;
  GraphicCommand** slotRecords_ = nullptr;
  int32_t firstFree_ = 0;
  GuiComponent* head_ = nullptr;
  GuiComponent* tail_ = nullptr;
};
