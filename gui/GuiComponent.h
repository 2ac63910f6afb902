#pragma once
// The base of every GUI component: the part that carries the script
// interfaces and runs their handlers. A GUI message (a ScriptArgList whose
// value 0 is a method name or an event number) delivered to a component runs
// the method of its newest attached interface that has it; what no handler
// takes goes on to the parent only from a transparent component.
//
// Components live in their manager's memory block: make them with
// CreateGuiComponent and end them with GuiComponent::Delete (normally from
// the manager's deletion queue). Scripts name a component by its handle in
// the shared handle registry, which the component holds while it lives.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/BlockMemory.h"
#include "gui/GuiEvent.h"

struct GraphicCommand;
class GuiManager;
class MemoryBlock;
class ModuleEntry;
class ScriptArgList;
class ScriptMachine;
class ScriptModule;
class ScriptValue;

class GuiComponent {
public:
  // flags
  static constexpr uint32_t kFlagEnabled = 0x1;
  static constexpr uint32_t kFlagFocused = 0x2;
  static constexpr uint32_t kFlagHidden = 0x10;
  static constexpr uint32_t kFlagQueued = 0x20;
  // event flag words
  static constexpr uint32_t kEventInterfaceMask = 0x0FFFFFFF;
  static constexpr uint32_t kEventForced = 0x10000000;
  static constexpr uint32_t kEventUnbound = 0x20000000;
  static constexpr uint32_t kEventCaught = 0x40000000;

  explicit GuiComponent(GuiManager& manager);
  virtual ~GuiComponent();
  GuiComponent(const GuiComponent&) = delete;
  GuiComponent& operator=(const GuiComponent&) = delete;

  // Runs the destructor through the virtual table and returns the storage
  // to the block it came from. Null is ignored.
  static void Delete(GuiComponent* component);

  // --- virtual operations ---
  virtual void OnMount(GuiComponent* parent, int32_t slot);
  // Attaches the interface whose module index is moduleIndex in place of
  // interface 0 (or as the first one). data, when not null, is a script
  // array the component owns from then on; the data it replaces is
  // released. False, with a log line, when vm has no such module.
  virtual bool SetInterface(ScriptMachine* vm, uint32_t moduleIndex, ScriptValue* data);
  // Appends an interface as the newest one.
  virtual bool AddInterface(ScriptMachine* vm, uint32_t moduleIndex, ScriptValue* data);
  // Detaches the interface whose handler ran last, releasing its data.
  // False, with a log line, when that index names no attached interface.
  virtual bool RemoveInterface();
  virtual void OnUnmount();
  virtual int IsObject() const { return 0; }
  virtual int IsContainer() const { return 0; }
  // Runs the handler bound to an event message; 1 when it returned a
  // non-zero value.
  virtual int FireEvent(const ScriptArgList& message);
  // Brings the display in line with the hidden flag.
  virtual void UpdateVisibility() {}

  // --- tree: navigation, focus, geometry, colours ---
  // The link, else the nearest ancestor's, else null.
  virtual GuiComponent* GetUpComponent() const;
  virtual GuiComponent* GetDownComponent() const;
  virtual GuiComponent* GetLeftComponent() const;
  virtual GuiComponent* GetRightComponent() const;
  // The deepest focused component below (and including) this one.
  virtual GuiComponent* GetFocusComponent() { return this; }
  virtual void StretchToPixX(float width);
  virtual void StretchToPixY(float height);
  // Clipping on or off changes the rectangle of everything below: the
  // cached rectangles of the component and its descendants are dropped.
  virtual void Clip() {
    clip_ = 1;
    InvalidateGeometry();
  }
  virtual void Unclip() {
    clip_ = 0;
    InvalidateGeometry();
  }
  virtual void SetColor(uint32_t) {}
  virtual void SetModulateColor(uint32_t) {}
  virtual void UpdateColor(uint32_t) {}
  virtual void SetUpComponent(GuiComponent* target) { SetLink(up_, target); }
  virtual void SetDownComponent(GuiComponent* target) { SetLink(down_, target); }
  virtual void SetLeftComponent(GuiComponent* target) { SetLink(left_, target); }
  virtual void SetRightComponent(GuiComponent* target) { SetLink(right_, target); }
  // Drops the cached clip rectangle; an object passes it on to every
  // descendant, since any of them may clip inside this one's rectangle.
  virtual void InvalidateGeometry() { clipValid_ = 0; }
  virtual void ResetPosition();
  virtual void MoveTo(float x, float y);
  virtual void MoveBy(float dx, float dy);

  // Left, top, right, bottom of the rectangle this component is clipped to:
  // that of the nearest clipping component (itself or an ancestor) cut by
  // its parents' ones, or the manager's screen.
  void GetClipRect(float rect[4]);
  uint32_t GetFinalModulate() const;
  uint32_t Modulation() const { return modulation_; }
  uint32_t InheritedModulation() const { return inheritedModulation_; }
  int32_t IsClipping() const { return clip_; }
  int32_t FocusLock() const { return focusLock_; }
  void SetFocusLock(int32_t on) { focusLock_ = on ? 1 : 0; }
  GuiComponent* UpLink() const { return up_; }
  GuiComponent* LeftLink() const { return left_; }
  GuiComponent* RightLink() const { return right_; }
  int32_t ReferrerCount() const { return referrerCount_; }
  bool HasReferrer(const GuiComponent* r) const;
  GuiComponent* NextSibling() const { return next_; }
  GraphicCommand* DisplayRecord() const { return displayRecord_; }
  float AbsX() const { return absX_; }
  float AbsY() const { return absY_; }
  float RelX() const { return relX_; }
  float RelY() const { return relY_; }
  float Width() const { return width_; }
  float Height() const { return height_; }

  // --- dispatch ---
  // Binds the handler of each of the 22 events (newest interface first) and
  // joins or leaves the manager's Loop list.
  void BindEventHandlers();
  // Delivers a GUI message; 1 when a handler ran and returned non-zero.
  int SendMessage(const ScriptArgList& message);
  // True when this component and every ancestor up to target (excluded; up
  // to the top of the tree when target is not met) are transparent.
  bool IsChainTransparentTo(const GuiComponent* target) const;

  // --- fields ---
  GuiManager& Manager() const { return manager_; }
  MemoryBlock* Block() const { return block_; }
  uint32_t Handle() const { return handle_; }
  GuiComponent* Parent() const { return parent_; }
  int32_t Slot() const { return slot_; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool IsHidden() const { return (flags_ & kFlagHidden) != 0; }
  bool IsEnabled() const { return (flags_ & kFlagEnabled) != 0; }
  int32_t Transparent() const { return transparent_; }
  void SetTransparent(int32_t on) { transparent_ = on ? 1 : 0; }

  int32_t InterfaceCount() const { return interfaceCount_; }
  ScriptModule* Interface(int32_t i) const {
    return (i >= 0 && i < interfaceCount_) ? interfaces_[i] : nullptr;
  }
  int32_t CurrentInterface() const { return currentInterface_; }
  // The data of interface i; null for none or an index outside the
  // interfaces.
  ScriptValue* InterfaceData(int32_t i) const {
    return (i >= 0 && i < interfaceCount_) ? interfaceData_[i] : nullptr;
  }
  // Replaces the data of interface i without releasing the old one (the
  // script may still hold it). False when there is no interface i.
  bool SetInterfaceData(int32_t i, ScriptValue* data);

  uint32_t EventFlags(int32_t e) const {
    return (e >= 0 && e < kGuiEventCount) ? eventFlags_[e] : kEventUnbound;
  }
  void SetEventFlags(int32_t e, uint32_t flags) {
    if (e >= 0 && e < kGuiEventCount) eventFlags_[e] = flags;
  }
  ModuleEntry* EventHandler(int32_t e) const {
    return (e >= 0 && e < kGuiEventCount && !(eventFlags_[e] & kEventUnbound)) ? eventHandlers_[e]
                                                                               : nullptr;
  }

protected:
  // Runs a handler with this component as the current one; false when the
  // current-component stack refused it (nothing ran).
  bool RunHandler(int32_t interfaceIndex, const ModuleEntry& entry, int32_t argc,
                  const ScriptValue* args, int* result);
  // Frees a data array of this component's virtual machine.
  void ReleaseData(ScriptValue* data);
  // op 92 on the record while shown and given something to draw, else 0.
  void SetRecord(GraphicCommand* record, void* data);
  void SetLink(GuiComponent*& link, GuiComponent* target);
  void AddReferrer(GuiComponent* r);
  // Takes r out of the referrers; with clearLinks, also clears every link
  // of this component that points to r.
  void RemoveReferrer(GuiComponent* r, bool clearLinks);
  bool LinksTo(const GuiComponent* target) const {
    return up_ == target || down_ == target || left_ == target || right_ == target;
  }

  GuiManager& manager_;
  GuiComponent* parent_ = nullptr;
  MemoryBlock* block_ = nullptr;
  int32_t slot_ = -1;
  uint32_t flags_ = kFlagEnabled;
  int32_t transparent_ = 0;
  GuiComponent* next_ = nullptr;  // towards the back
  GuiComponent* prev_ = nullptr;  // towards the front
  GraphicCommand* displayRecord_ = nullptr;
  int32_t focusLock_ = 0;
  GuiComponent* up_ = nullptr;
  GuiComponent* down_ = nullptr;
  GuiComponent* left_ = nullptr;
  GuiComponent* right_ = nullptr;
  GuiComponent** referrers_ = nullptr;
  int32_t referrerCount_ = 0;
  int32_t referrerCapacity_ = 0;
  uint32_t modulation_ = 0xFFFFFFFFu;
  uint32_t inheritedModulation_ = 0xFFFFFFFFu;
  int32_t clip_ = 0;
  int32_t clipValid_ = 0;
  float clipRect_[4] = {0, 0, 0, 0};
  float absX_ = 0, absY_ = 0;
  float relX_ = 0, relY_ = 0;
  float width_ = 0, height_ = 0;

private:
  friend class GuiManager;
  friend class GuiObject;
  void ReleaseLinks();
  bool GrowInterfaces();
  int RunNamedHandler(const ScriptArgList& message, bool* handled);
  bool ApplyBuiltin(const ScriptArgList& message);

  uint32_t handle_ = 0;
  uint32_t eventFlags_[kGuiEventCount];
  ModuleEntry* eventHandlers_[kGuiEventCount] = {};
  ScriptValue** interfaceData_ = nullptr;
  ScriptMachine* vm_ = nullptr;
  ScriptModule** interfaces_ = nullptr;
  int32_t interfaceCapacity_ = 0;
  int32_t interfaceCount_ = 0;
  int32_t currentInterface_ = 0;
  GuiComponent* liveNext_ = nullptr;
  GuiComponent* livePrev_ = nullptr;
};

// A new component of class T (constructed with the manager) in the
// manager's block; null when the block is full.
MemoryBlock* GuiManagerBlock(GuiManager& manager);
template <class T>
T* CreateGuiComponent(GuiManager& manager) {
  void* p = AllocFrom(GuiManagerBlock(manager), sizeof(T));
  return p ? new (p) T(manager) : nullptr;
}
