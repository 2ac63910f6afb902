#include "gui/GuiObject.h"

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "gui/GuiManager.h"

GuiObject::GuiObject(GuiManager& manager) : GuiComponent(manager) {}

GuiObject::~GuiObject() {
  for (int32_t i = slotCount_; i-- > 0;) {
    GuiComponent* child = children_[i];
    if (child == nullptr) continue;
    if (child->Flags() & kFlagQueued) {
      Unmount(i);
    } else {
      children_[i] = nullptr;
      GuiComponent::Delete(child);
    }
  }
  FreeFrom(block_, children_);
}

bool GuiObject::SetComponentNumber(int32_t n) {
  if (n <= slotCount_) return true;
  auto* grown =
      static_cast<GuiComponent**>(ReallocFrom(block_, children_, sizeof(GuiComponent*) * n));
  if (grown == nullptr) {
    Log("Gui: no memory for %d slots of component %u\n", n, Handle());
    return false;
  }
  for (int32_t i = slotCount_; i < n; ++i) grown[i] = nullptr;
  children_ = grown;
  slotCount_ = n;
  return true;
}

bool GuiObject::MountAt(GuiComponent* child, int32_t slot) {
  // An ancestor mounted below itself would make the parent chain a loop.
  bool ancestor = false;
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
  return true;
}

GuiComponent* GuiObject::Unmount(int32_t slot) {
  GuiComponent* child = GetComponent(slot);
  if (child == nullptr) return nullptr;
  child->SetFlags(child->Flags() | kFlagEnabled);
  children_[slot] = nullptr;
  child->OnUnmount();
  return child;
}

void GuiObject::DropChild(GuiComponent* child) {
  for (int32_t i = 0; i < slotCount_; ++i)
    if (children_[i] == child) children_[i] = nullptr;
}
