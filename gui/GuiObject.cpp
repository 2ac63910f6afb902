/*
 * Implements a GUI object's slots and drawing order. Children sit in children_, and each slot has
 * a GraphicCommand record that calls the child's display record and chains to the record of the
 * child in front of it, so the display list runs from tail to head. MountAt, Unmount and the GoTo
 * calls keep the sibling links, the record chain and the object's own record in step. Unmount also
 * clears any focused, captured or hovered pointer that names the child. Colour, geometry and moves
 * go to every child, from the last slot to the first.
 */
#include "gui/GuiObject.h"

#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "core/ModulateARGB.h"
#include "gui/GuiManager.h"
#include "render/GraphicCommand.h"

namespace {
// A slot record: the command and a spare word.
constexpr size_t kSlotRecordSize = sizeof(GraphicCommand) + sizeof(void*);
}  // namespace

GuiObject::GuiObject(GuiManager& manager) : GuiComponent(manager) {}

GuiObject::~GuiObject() {
  // Slots are visited from last to first, so children leave in reverse slot order.
  for (int32_t i = slotCount_; i-- > 0;) {
    GuiComponent* child = children_[i];
    if (child == nullptr) continue;
    // A child already queued for deletion is only unmounted and is left for the queue to delete.
    if (child->Flags() & kFlagQueued) {
      Unmount(i);
    } else {
      // The slot and parent are cleared before Delete, so the child no longer points back at this
      // object while it is deleted.
      children_[i] = nullptr;
      child->parent_ = nullptr;
      GuiComponent::Delete(child);
    }
  }
  // Records are freed only after every child has left, because Unmount above still writes into
  // them.
  for (int32_t i = 0; i < slotCount_; ++i) FreeFrom(block_, slotRecords_[i]);
  FreeFrom(block_, slotRecords_);
  FreeFrom(block_, children_);
  head_ = tail_ = focused_ = captured_ = hovered_ = nullptr;
}

bool GuiObject::SetComponentNumber(int32_t n) {
  // Slots never shrink: any n at or below the count succeeds without change.
  if (n <= slotCount_) return true;
  auto* grown =
      static_cast<GuiComponent**>(ReallocFrom(block_, children_, sizeof(GuiComponent*) * n));
  if (grown == nullptr) {
    Log("Gui: no memory for %d slots of component %u\n", n, Handle());
    return false;
  }
  children_ = grown;
  auto* records = static_cast<GraphicCommand**>(
      ReallocFrom(block_, slotRecords_, sizeof(GraphicCommand*) * n));
  if (records == nullptr) {
    Log("Gui: no memory for %d slots of component %u\n", n, Handle());
    return false;
  }
  slotRecords_ = records;
  // slotCount_ rises one slot at a time, only after that slot's record exists. For example,
  // growing from 2 to 4 slots with memory for only one record ends at 3 slots.
  for (int32_t i = slotCount_; i < n; ++i) {
    children_[i] = nullptr;
    void* p = AllocFrom(block_, kSlotRecordSize);
    if (p == nullptr) {
      Log("Gui: no memory for %d slots of component %u\n", n, Handle());
      return false;
    }
    // Each record is built in block memory with placement new; kSlotRecordSize leaves a spare word
    // after the command.
    slotRecords_[i] = new (p) GraphicCommand();
    ++slotCount_;
  }
  return true;
}

// With no children tail_ is null and RecordOf gives null, so the object draws nothing.
void GuiObject::RefreshRecord() { SetRecord(displayRecord_, RecordOf(tail_)); }

void GuiObject::UpdateVisibility() { RefreshRecord(); }

void GuiObject::LinkAsHead(GuiComponent* child) {
  GraphicCommand* record = RecordOf(child);
  // The new head is drawn last, so its record ends the chain.
  record->next = nullptr;
  child->prev_ = nullptr;
  child->next_ = head_;
  if (head_ != nullptr) {
    // The old head's record now chains to the new head, which is drawn after it.
    RecordOf(head_)->next = record;
    head_->prev_ = child;
  }
  head_ = child;
  if (tail_ == nullptr) tail_ = child;
}

void GuiObject::Unlink(GuiComponent* child) {
  GuiComponent* next = child->next_;
  GuiComponent* prev = child->prev_;
  if (head_ == child) head_ = next;
  if (tail_ == child) tail_ = prev;
  if (next != nullptr) {
    next->prev_ = prev;
    // The record of the child behind now chains to the child in front, skipping the removed one.
    RecordOf(next)->next = RecordOf(prev);
  }
  if (prev != nullptr) prev->next_ = next;
  child->next_ = child->prev_ = nullptr;
  RecordOf(child)->next = nullptr;
}

bool GuiObject::MountAt(GuiComponent* child, int32_t slot) {
  // An ancestor mounted below itself would make the parent chain a loop.
  bool ancestor = false;
  // The walk starts at this object itself, so mounting an object into itself is refused as well.
  for (const GuiComponent* c = this; c != nullptr; c = c->Parent())
    if (c == child) ancestor = true;
  if (child == nullptr || slot < 0 || slot >= slotCount_ || children_[slot] != nullptr ||
      child->Parent() != nullptr || ancestor) {
    Log("Gui: cannot mount component %u in slot %d of component %u\n",
        child != nullptr ? child->Handle() : 0, slot, Handle());
    return false;
  }
  children_[slot] = child;
  child->OnMount(this, slot);
  // The child is moved by this object's absolute position, so its own position counts from the
  // parent.
  child->MoveBy(absX_, absY_);
  GraphicCommand* record = slotRecords_[slot];
  record->op = GC_Call;
  record->data = child->DisplayRecord();
  record->next = nullptr;
  LinkAsHead(child);
  RefreshRecord();
  return true;
}

int32_t GuiObject::MountFirstFree(GuiComponent* child) {
  auto findFrom = [this](int32_t from) {
    for (int32_t i = from < 0 ? 0 : from; i < slotCount_; ++i)
      if (children_[i] == nullptr) return i;
    return -1;
  };
  // The scan starts at the firstFree_ hint; every slot below the hint is taken.
  int32_t slot = findFrom(firstFree_);
  if (slot < 0) {
    // All slots are taken, so after growing, the search starts at the first new slot.
    firstFree_ = slotCount_;
    // The smallest power of two above the slot count: 0 or 1 gives 2.
    int32_t n = 2;
    while (n <= slotCount_) n *= 2;
    if (!SetComponentNumber(n)) return -1;
    slot = findFrom(firstFree_);
    if (slot < 0) return -1;
  }
  if (!MountAt(child, slot)) return -1;
  // The hint moves past the slot but stays below the count: with 4 slots, mounting into slot 3
  // leaves it at 3.
  firstFree_ = slot + 1 < slotCount_ - 1 ? slot + 1 : slotCount_ - 1;
  return slot;
}

GuiComponent* GuiObject::Unmount(int32_t slot) {
  GuiComponent* child = GetComponent(slot);
  if (child == nullptr) return nullptr;
  // Lowering the hint lets the next MountFirstFree find this slot first.
  if (slot < firstFree_) firstFree_ = slot;
  Unlink(child);
  RefreshRecord();
  if (focused_ == child) focused_ = nullptr;
  if (captured_ == child) captured_ = nullptr;
  if (hovered_ == child) hovered_ = nullptr;
  child->SetFlags(child->Flags() | kFlagEnabled);
  // The slot record no longer names the child's display record, which may
  // be freed before the slot is used again.
  *slotRecords_[slot] = GraphicCommand();
  children_[slot] = nullptr;
  child->OnUnmount();
  child->ResetPosition();
  return child;
}

void GuiObject::GoToForeground(int32_t slot) {
  GuiComponent* child = GetComponent(slot);
  if (child == nullptr || child == head_) return;
  if (captured_ == child) captured_ = nullptr;
  if (hovered_ == child) hovered_ = nullptr;
  Unlink(child);
  LinkAsHead(child);
  RefreshRecord();
}

void GuiObject::GoToBackground(int32_t slot) {
  GuiComponent* child = GetComponent(slot);
  if (child == nullptr || child == tail_) return;
  if (captured_ == child) captured_ = nullptr;
  if (hovered_ == child) hovered_ = nullptr;
  Unlink(child);
  // The moved child's record chains to the old tail's, which is drawn just after it; the child
  // then becomes the tail, where the object's record starts.
  RecordOf(child)->next = RecordOf(tail_);
  child->prev_ = tail_;
  child->next_ = nullptr;
  if (tail_ != nullptr) tail_->next_ = child;
  if (head_ == nullptr) head_ = child;
  tail_ = child;
  RefreshRecord();
}

void GuiObject::GiveFocus(int32_t slot) {
  GuiComponent* child = GetComponent(slot);
  if (child == nullptr || child == focused_) return;
  // A focused child holding its focus lock keeps the focus, and nothing is sent.
  if (focused_ != nullptr && focused_->FocusLock()) return;
  if (focused_ != nullptr) {
    GuiComponent* old = focused_;
    old->SetFlags(old->Flags() & ~kFlagFocused);
    old->SendMessage(manager_.EventMessage(GUIEVENT_LOSEFOCUS));
  }
  // focused_ is set before the parent is asked, and each object parent repeats this one level up,
  // so the path to the root names this child.
  focused_ = child;
  if (parent_ != nullptr && parent_->IsObject())
    static_cast<GuiObject*>(parent_)->GiveFocus(slot_);
  // A LoseFocus handler may have unmounted the child.
  if (children_[slot] != child) return;
  child->SetFlags(child->Flags() | kFlagFocused);
  child->SendMessage(manager_.EventMessage(GUIEVENT_GAINFOCUS));
}

GuiComponent* GuiObject::GetFocusComponent() {
  // The chain descends through focused children; an object with no focused child is its own focus
  // component.
  return focused_ != nullptr ? focused_->GetFocusComponent() : this;
}

void GuiObject::StretchToPixX(float width) {
  GuiComponent::StretchToPixX(width);
  // Children's clipped rectangles depend on this object's size, so all of them are invalidated
  // after the resize.
  InvalidateGeometry();
}

void GuiObject::StretchToPixY(float height) {
  GuiComponent::StretchToPixY(height);
  InvalidateGeometry();
}

void GuiObject::SetColor(uint32_t argb) {
  // The object keeps no colour of its own; every child gets the colour.
  for (int32_t i = slotCount_; i-- > 0;)
    if (children_[i] != nullptr) children_[i]->SetColor(argb);
}

void GuiObject::SetModulateColor(uint32_t argb) {
  modulation_ = argb;
  // The object's own modulation is combined with the inherited one, own first, and handed down;
  // UpdateColor combines them in the same order.
  uint32_t handed = ModulateARGB(argb, inheritedModulation_);
  for (int32_t i = slotCount_; i-- > 0;)
    if (children_[i] != nullptr) children_[i]->UpdateColor(handed);
}

void GuiObject::UpdateColor(uint32_t argb) {
  // The inherited value is stored so that a later SetModulateColor can recombine with it.
  inheritedModulation_ = argb;
  uint32_t handed = ModulateARGB(modulation_, argb);
  for (int32_t i = slotCount_; i-- > 0;)
    if (children_[i] != nullptr) children_[i]->UpdateColor(handed);
}

void GuiObject::InvalidateGeometry() {
  // Every child, clipping or not: a descendant that clips below one that
  // does not still takes this object's rectangle into its own.
  for (int32_t i = slotCount_; i-- > 0;)
    if (children_[i] != nullptr) children_[i]->InvalidateGeometry();
  GuiComponent::InvalidateGeometry();
}

void GuiObject::MoveBy(float dx, float dy) {
  // The children's own moves invalidate them: only this object's rectangle
  // is dropped here, so that a move costs one visit per descendant.
  absX_ += dx;
  absY_ += dy;
  clipValid_ = 0;
  for (int32_t i = slotCount_; i-- > 0;)
    if (children_[i] != nullptr) children_[i]->MoveBy(dx, dy);
}

void GuiObject::DropChild(GuiComponent* child) {
  // Every slot is scanned, so a child found in more than one slot is unmounted from each.
  for (int32_t i = 0; i < slotCount_; ++i)
    if (children_[i] == child) Unmount(i);
}
