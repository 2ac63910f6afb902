/*
 * Implements the component's lifetime, its list of script interfaces and the delivery of GUI
 * messages to their handlers. Construction registers a handle, joins the manager's live list and
 * places a display record in the block; the destructor takes the component out of its parent and
 * the manager, frees its arrays and record and releases the handle. Every change to the interfaces
 * rebinds the per-event handlers through BindEventHandlers, which also joins or leaves the
 * manager's Loop list. SendMessage routes a string selector through RunNamedHandler and the
 * builtins, and an int selector through FireEvent; both end in RunHandler, which makes this the
 * current component while the virtual machine runs.
 */
#include "gui/GuiComponent.h"

#include <cstring>

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "gui/GuiArgumentCheck.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "render/GraphicCommand.h"
#include "script/ModuleEntry.h"
#include "script/ScriptArgList.h"
#include "script/ScriptArray.h"
#include "script/ScriptMachine.h"
#include "script/ScriptModule.h"

GuiComponent::GuiComponent(GuiManager& manager) : manager_(manager), block_(manager.Block()) {
  // Every event starts unbound; only BindEventHandlers, after an interface is attached, binds one.
  for (uint32_t& f : eventFlags_) f = kEventUnbound;
  handle_ = Handles().Register(this, HandleKind::GuiComponent);
  manager_.AddLive(this);
  void* record = AllocFrom(block_, sizeof(GraphicCommand));
  // With a full block the component has no display record, and SetRecord then ignores it.
  if (record != nullptr) displayRecord_ = new (record) GraphicCommand();
}

GuiComponent::~GuiComponent() {
  // Only an object parent keeps a child list to take this one out of.
  if (parent_ != nullptr && parent_->IsObject())
    static_cast<GuiObject*>(parent_)->DropChild(this);
  parent_ = nullptr;
  manager_.ForgetComponent(this);
  // Each attached interface's data array is freed through the virtual machine before the two
  // arrays holding the pointers are freed.
  for (int32_t i = 0; i < interfaceCount_; ++i) ReleaseData(interfaceData_[i]);
  FreeFrom(block_, interfaceData_);
  FreeFrom(block_, interfaces_);
  // Clears the navigation links in both directions, so no other component keeps a link to this
  // one.
  ReleaseLinks();
  FreeFrom(block_, displayRecord_);
  Handles().Release(handle_);
}

void GuiComponent::Delete(GuiComponent* component) {
  if (component == nullptr) return;
  // The block is read first because the destructor ends the component's fields.
  MemoryBlock* block = component->block_;
  component->~GuiComponent();
  FreeFrom(block, component);
}

void GuiComponent::OnMount(GuiComponent* parent, int32_t slot) {
  parent_ = parent;
  slot_ = slot;
}

void GuiComponent::OnUnmount() {
  manager_.UnregisterLoop(this);
  slot_ = -1;
  parent_ = nullptr;
  next_ = prev_ = nullptr;
}

// --- interfaces ---

void GuiComponent::ReleaseData(ScriptValue* data) {
  // Without a virtual machine there is no array allocator to free into, so the data is left as it
  // is.
  if (data == nullptr || vm_ == nullptr) return;
  // Only storage the script array code recognises as an array start is freed; anything else is
  // logged and left.
  if (!ScriptArrayIsStart(data)) {
    Log("Gui: interface data of component %u is not a script array; not freed\n", handle_);
    return;
  }
  ScriptArrayFree(vm_->Image().Block(), data);
}

bool GuiComponent::GrowInterfaces() {
  // The smallest power of two above the capacity: 0 gives 2, 3 gives 4.
  int32_t capacity = 2;
  while (capacity <= interfaceCapacity_) capacity *= 2;
  auto* modules = static_cast<ScriptModule**>(
      ReallocFrom(block_, interfaces_, sizeof(ScriptModule*) * capacity));
  if (modules == nullptr) {
    Log("Gui: no memory for the interfaces of component %u\n", handle_);
    return false;
  }
  // Each array is stored as soon as it is reallocated, so a moved block's old pointer is never
  // kept.
  interfaces_ = modules;
  auto* data = static_cast<ScriptValue**>(
      ReallocFrom(block_, interfaceData_, sizeof(ScriptValue*) * capacity));
  if (data == nullptr) {
    Log("Gui: no memory for the interfaces of component %u\n", handle_);
    return false;
  }
  interfaceData_ = data;
  // Only the new slots are nulled: growing from 2 to 4 clears slots 2 and 3.
  for (int32_t i = interfaceCapacity_; i < capacity; ++i) {
    interfaces_[i] = nullptr;
    interfaceData_[i] = nullptr;
  }
  interfaceCapacity_ = capacity;
  return true;
}

bool GuiComponent::SetInterface(ScriptMachine* vm, uint32_t moduleIndex, ScriptValue* data) {
  // Without an interface left there is no interface 0 to replace.
  if (interfaceCapacity_ == 0 || interfaceCount_ == 0) return AddInterface(vm, moduleIndex, data);
  ScriptModule* module = vm != nullptr ? vm->Image().GetModule(moduleIndex) : nullptr;
  if (module == nullptr) {
    Log("Gui: interface %u of component %u is not a module of the script program\n",
        moduleIndex, handle_);
    return false;
  }
  // vm_ changes only after the module is found, so a failed call leaves the component on its old
  // machine.
  vm_ = vm;
  interfaces_[0] = module;
  // Null or the array already held keeps the current data; a different array releases the old one
  // first.
  if (data != nullptr && data != interfaceData_[0]) {
    ReleaseData(interfaceData_[0]);
    interfaceData_[0] = data;
  }
  BindEventHandlers();
  return true;
}

bool GuiComponent::AddInterface(ScriptMachine* vm, uint32_t moduleIndex, ScriptValue* data) {
  ScriptModule* module = vm != nullptr ? vm->Image().GetModule(moduleIndex) : nullptr;
  if (module == nullptr) {
    Log("Gui: interface %u of component %u is not a module of the script program\n",
        moduleIndex, handle_);
    return false;
  }
  // Grows only when full; on failure nothing is attached and the count is unchanged.
  if (interfaceCount_ >= interfaceCapacity_ && !GrowInterfaces()) return false;
  vm_ = vm;
  interfaces_[interfaceCount_] = module;
  // The data is stored as given, null included, and nothing is released.
  interfaceData_[interfaceCount_] = data;
  ++interfaceCount_;
  BindEventHandlers();
  return true;
}

bool GuiComponent::RemoveInterface() {
  // currentInterface_ is set by RunHandler to the interface whose handler ran, so called from a
  // handler this removes that handler's own interface.
  int32_t i = currentInterface_;
  if (i < 0 || i >= interfaceCount_) {
    Log("Gui: component %u has no interface %d to remove\n", handle_, i);
    return false;
  }
  ReleaseData(interfaceData_[i]);
  // Later interfaces move down one place, keeping their order: removing 1 of 3 moves interface 2
  // to slot 1.
  for (int32_t j = i + 1; j < interfaceCount_; ++j) {
    interfaces_[j - 1] = interfaces_[j];
    interfaceData_[j - 1] = interfaceData_[j];
  }
  --interfaceCount_;
  interfaces_[interfaceCount_] = nullptr;
  interfaceData_[interfaceCount_] = nullptr;
  // Steps back with the shift, so interface 0 gives -1, which a second call rejects.
  --currentInterface_;
  BindEventHandlers();
  return true;
}

bool GuiComponent::SetInterfaceData(int32_t i, ScriptValue* data) {
  if (i < 0 || i >= interfaceCount_) return false;
  // The old data is not released here.
  interfaceData_[i] = data;
  return true;
}

// --- binding ---

void GuiComponent::BindEventHandlers() {
  // Loop membership before rebinding; compared with the result below so only a change touches the
  // manager's list.
  bool wasLooping = !(eventFlags_[GUIEVENT_LOOP] & kEventUnbound);
  if (interfaces_ == nullptr) {
    for (uint32_t& f : eventFlags_) f = kEventUnbound;
    return;
  }
  for (int32_t e = 0; e < kGuiEventCount; ++e) {
    eventFlags_[e] = kEventUnbound;
    eventHandlers_[e] = nullptr;
    const GuiEventInfo* info = GetGuiEventInfo(e);
    // Newest interface first: the first entry whose parameter count and every parameter type match
    // wins; a mismatching one is logged and skipped, so an older interface may still supply the
    // handler.
    for (int32_t i = interfaceCount_ - 1; i >= 0; --i) {
      ModuleEntry* entry = interfaces_[i]->FindEntry(info->name);
      if (entry == nullptr) continue;
      bool ok = true;
      if (entry->ParamCount() != info->paramCount) {
        Log("Bad argument number in message [%s]\n", info->name);
        ok = false;
      } else {
        for (int32_t j = 0; j < info->paramCount; ++j) {
          if (entry->ParamType(j) != info->paramTypes[j]) {
            Log("Bad argument type in message [%s]\n", info->name);
            ok = false;
          }
        }
      }
      if (!ok) continue;
      eventHandlers_[e] = entry;
      // The flag word holds the interface index in its low bits with the unbound bit clear.
      eventFlags_[e] = static_cast<uint32_t>(i);
      break;
    }
  }
  bool looping = !(eventFlags_[GUIEVENT_LOOP] & kEventUnbound);
  // Only a transition registers or unregisters, so a rebind that keeps the Loop handler does not
  // register the component twice.
  if (!wasLooping && looping)
    manager_.RegisterLoop(this);
  else if (wasLooping && !looping)
    manager_.UnregisterLoop(this);
}

// --- dispatch ---

bool GuiComponent::RunHandler(int32_t interfaceIndex, const ModuleEntry& entry, int32_t argc,
                              const ScriptValue* args, int* result) {
  *result = 0;
  // When PushCurrent refuses, nothing runs and the result stays 0.
  if (vm_ == nullptr || !manager_.PushCurrent(this)) return false;
  currentInterface_ = interfaceIndex;
  ScriptValue returned;
  vm_->Run(entry.Address(), argc, args, &returned);
  manager_.PopCurrent();
  *result = returned.PayloadIsZero() ? 0 : 1;
  return true;
}

int GuiComponent::RunNamedHandler(const ScriptArgList& message, bool* handled) {
  *handled = false;
  const char* name = message.At(0)->Text();
  // Value 0 is the method name, so argc counts only the arguments after it.
  int32_t argc = message.Count() - 1;
  for (int32_t i = interfaceCount_ - 1; i >= 0; --i) {
    ModuleEntry* entry = interfaces_[i]->FindEntry(name);
    if (entry == nullptr) continue;
    // The newest interface that has the method decides; older ones are not
    // consulted even when this one refuses the message.
    if (entry->ParamCount() != argc) {
      Log("Bad argument number (%d/%d) in message [%s]\n", argc, entry->ParamCount(), name);
      return -1;
    }
    // args points into the message itself until a conversion is needed.
    const ScriptValue* args = message.At(1);
    ScriptArgList converted;
    for (int32_t j = 0; j < argc; ++j) {
      switch (FitGuiArgument(entry->ParamType(j), *message.At(j + 1))) {
        case GuiArgumentFit::Pass:
          break;
        case GuiArgumentFit::Convert:
          // The message is copied once, at the first Convert; later conversions change that copy,
          // and args then points into it.
          if (args != converted.At(1)) {
            converted = message;
            args = converted.At(1);
          }
          ConvertGuiArgument(entry->ParamType(j), *converted.At(j + 1));
          break;
        case GuiArgumentFit::DropSilently:
          // A null object handle ends delivery with no log line; -1 keeps SendMessage from
          // applying builtins or passing the message on.
          return -1;
        case GuiArgumentFit::Drop:
          Log("Bad argument type in message [%s]\n", name);
          return -1;
      }
    }
    int result = 0;
    if (!RunHandler(i, *entry, argc, args, &result)) return -1;
    *handled = true;
    return result;
  }
  // No interface has the method: 0 with handled false, so SendMessage may still apply a builtin or
  // forward the message.
  return 0;
}

bool GuiComponent::ApplyBuiltin(const ScriptArgList& message) {
  const char* name = message.At(0)->Text();
  // Only the names of the enable, disable, show and hide events are builtins; any of them changes
  // a flag and then calls UpdateVisibility.
  if (std::strcmp(name, GetGuiEventInfo(GUIEVENT_ENABLE)->name) == 0)
    flags_ |= kFlagEnabled;
  else if (std::strcmp(name, GetGuiEventInfo(GUIEVENT_DISABLE)->name) == 0)
    flags_ &= ~kFlagEnabled;
  else if (std::strcmp(name, GetGuiEventInfo(GUIEVENT_SHOW)->name) == 0)
    flags_ &= ~kFlagHidden;
  else if (std::strcmp(name, GetGuiEventInfo(GUIEVENT_HIDE)->name) == 0)
    flags_ |= kFlagHidden;
  else
    return false;
  UpdateVisibility();
  return true;
}

int GuiComponent::SendMessage(const ScriptArgList& message) {
  // An empty message does nothing.
  if (message.Count() < 1) return 0;
  const ScriptValue* selector = message.At(0);
  // Without interfaces a string message gets no handler, builtin or forwarding; an int selector
  // goes to FireEvent whether or not interfaces exist.
  if (interfaces_ == nullptr || selector->Type() != SVT_STRING)
    return selector->Type() == SVT_INT ? FireEvent(message) : 0;

  bool handled = false;
  int result = RunNamedHandler(message, &handled);
  // A refused message (wrong argument count or type) ends here.
  if (result < 0) return 0;

  // Builtins apply only to a message without arguments and only after any script handler, so that
  // handler ran before the flag changed.
  if (message.Count() == 1 && ApplyBuiltin(message)) return result;

  // Forwarding happens only when no handler took the message, and is skipped when the parent is
  // the running component or every component from the parent up to it is transparent.
  if (!handled && transparent_ && parent_ != nullptr) {
    GuiComponent* running = manager_.CurrentComponent();
    if (parent_ != running && !parent_->IsChainTransparentTo(running))
      parent_->SendMessage(message);
  }
  return result;
}

bool GuiComponent::IsChainTransparentTo(const GuiComponent* target) const {
  // Walks up from this component, stopping at target or the top of the tree.
  for (const GuiComponent* c = this; c != nullptr && c != target; c = c->parent_)
    if (!c->transparent_) return false;
  return true;
}

int GuiComponent::FireEvent(const ScriptArgList& message) {
  // Value 0 is the event number; GetGuiEventInfo gives null for one that is not an event.
  int32_t e = message.At(0)->Int();
  const GuiEventInfo* info = GetGuiEventInfo(e);
  if (info == nullptr) {
    Log("Gui: event number %d is not an event\n", e);
    return 0;
  }
  uint32_t flags = eventFlags_[e];
  // An unbound event returns 0 without a log line.
  if (flags & kEventUnbound) return 0;
  int32_t argc = info->paramCount;
  // Values beyond the event's parameter count are ignored; too few are logged.
  if (message.Count() - 1 < argc) {
    Log("Bad argument number (%d/%d) in message [%s]\n", message.Count() - 1, argc, info->name);
    return 0;
  }
  for (int32_t j = 0; j < argc; ++j) {
    GuiArgumentFit fit = FitGuiArgument(info->paramTypes[j], *message.At(j + 1));
    // All arguments are checked before the template is written, so a refused message leaves it
    // untouched.
    if (fit == GuiArgumentFit::Drop || fit == GuiArgumentFit::DropSilently) {
      Log("Bad argument type in message [%s]\n", info->name);
      return 0;
    }
  }
  // The arguments go through the manager's shared template of the event;
  // the virtual machine copies them when the call starts, so a nested send
  // of the same event cannot change what the running handler got.
  ScriptArgList& args = manager_.HandlerTemplate(e);
  for (int32_t j = 0; j < argc; ++j) {
    ScriptValue* v = args.At(j + 1);
    // Each value is copied into the template, then converted there in place when needed.
    v->Assign(*message.At(j + 1));
    if (FitGuiArgument(info->paramTypes[j], *v) == GuiArgumentFit::Convert)
      ConvertGuiArgument(info->paramTypes[j], *v);
  }
  int result = 0;
  // The low bits of the flag word give the interface that supplied the bound handler.
  RunHandler(static_cast<int32_t>(flags & kEventInterfaceMask), *eventHandlers_[e], argc,
             args.At(1), &result);
  return result;
}
