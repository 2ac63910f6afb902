/*
 * Implements the first table of GUI natives and registers it. Natives that take a component
 * resolve it through the shared handle registry. Most set a neutral result first (0 or handle 0)
 * and replace it only when the call goes through, so a stale handle or a wrong argument leaves
 * that neutral value and one log line. Interfaces arrive as int module indexes and data as script
 * arrays the virtual machine owns. RegisterGuiNatives binds this table with the manager as holder,
 * then calls RegisterGuiTreeNatives for the next table.
 */
#include "gui/GuiNatives.h"

#include "core/Log.h"
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "gui/GuiTreeNatives.h"
#include "script/ScriptArgList.h"
#include "script/ScriptArray.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// Argument i, or an empty value when the call passed fewer.
const ScriptValue& Arg(const ScriptValue* args, int32_t argc, int32_t i) {
  // One shared empty value serves every missing argument; because it is static, the returned
  // reference stays valid after the call.
  static const ScriptValue kNone;
  return i < argc ? args[i] : kNone;
}

// The holder is the manager that RegisterGuiNatives passed with each native, so this cast undoes
// that binding.
GuiManager& ManagerOf(void* holder) { return *static_cast<GuiManager*>(holder); }

// The component argument i names; null with a log line for a stale or
// unknown handle.
GuiComponent* ComponentArg(const char* native, const ScriptValue* args, int32_t argc,
                           int32_t i) {
  // A missing argument reads through the empty value, then resolves through the registry like any
  // other handle.
  uint32_t handle = Arg(args, argc, i).Handle();
  GuiComponent* c = GuiManager::ResolveComponent(handle);
  if (c == nullptr) Log("Gui: %s: component %u does not exist\n", native, handle);
  return c;
}

// An interface argument: the module index an interface variable holds.
bool InterfaceArg(const char* native, const ScriptValue& value, uint32_t* index) {
  // Only an int is accepted, and its word is the module index handed on to the component.
  if (value.Type() != SVT_INT) {
    Log("Gui: %s: the interface argument is not an interface\n", native);
    return false;
  }
  *index = value.Word();
  return true;
}

// A data argument: a script array the component takes over, or none. Only a
// value the virtual machine marked as its own pointer can be one.
ScriptValue* DataArg(const char* native, const ScriptValue& value) {
  // The pointer must be the first element of a script array; a pointer elsewhere, or any other
  // value, gives no data.
  auto* first = static_cast<ScriptValue*>(value.VmObject());
  if (first != nullptr && ScriptArrayIsStart(first)) return first;
  // A zero payload means the script passed no data, so only a non-zero value that failed the test
  // is logged.
  if (!value.PayloadIsZero())
    Log("Gui: %s: the data argument is not a script array; none is attached\n", native);
  return nullptr;
}

void SetComponentResult(ScriptValue* result, const GuiComponent* c) {
  // Null becomes handle 0, which scripts read as no component.
  result->SetObjectHandle(c != nullptr ? c->Handle() : 0);
}

void SetDataResult(ScriptValue* result, ScriptValue* data) {
  // Null data comes back as object handle 0 rather than as a virtual machine pointer.
  if (data != nullptr)
    result->SetVmObject(data);
  else
    result->SetObjectHandle(0);
}

int GuiPost(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // The result stays 0 for every refused call; otherwise it is what the target's handlers
  // returned.
  result->SetInt(0);
  if (argc < 1) return 0;
  GuiComponent* target = ComponentArg("Gui_Post", args, argc, 0);
  if (target == nullptr) return 0;
  // Argument 0 is the target, so argc-1 values form the message; one value too many refuses the
  // whole send rather than cutting it short.
  if (argc - 1 > ScriptArgList::kCapacity) {
    Log("Gui: Gui_Post: a message holds at most %d values, not %d\n", ScriptArgList::kCapacity,
        argc - 1);
    return 0;
  }
  ScriptArgList message;
  // The copy rule: texts and buffers are copied, types 7 to 9 stay empty.
  for (int32_t i = 1; i < argc; ++i) message.At(i - 1)->Assign(args[i]);
  // The count is set after the copies, so the message holds exactly the values that were assigned.
  message.SetCount(argc - 1);
  result->SetInt(target->SendMessage(message));
  return 0;
}

int NewObject(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  GuiManager& manager = ManagerOf(holder);
  result->SetObjectHandle(0);
  uint32_t index = 0;
  // The interface argument is checked before anything is created, so a bad one leaves no orphan
  // component behind.
  if (!InterfaceArg("NewObject", Arg(args, argc, 0), &index)) return 0;
  GuiObject* object = CreateGuiComponent<GuiObject>(manager);
  if (object == nullptr) {
    Log("Gui: NewObject: no memory for a component\n");
    return 0;
  }
  // The new object gets its interface without data; AddInterface or SetData attach data later.
  object->SetInterface(&vm, index, nullptr);
  SetComponentResult(result, object);
  return 0;
}

int DeleteComponent(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                    ScriptValue* result) {
  GuiManager& manager = ManagerOf(holder);
  result->SetObjectHandle(0);
  GuiComponent* c = ComponentArg("DeleteComponent", args, argc, 0);
  if (c == nullptr) return 0;
  // The component leaves its parent first. An object parent's Unmount also clears its slot, the
  // drawing links and any focus, capture or hover pointer to it. Any other parent only has the
  // child told through OnUnmount.
  if (GuiComponent* parent = c->Parent()) {
    if (parent->IsObject())
      static_cast<GuiObject*>(parent)->Unmount(c->Slot());
    else
      c->OnUnmount();
  }
  // Destroy is sent after the unmount, so its handlers see a component without a parent; an object
  // passes it on to each child and queues them too.
  c->SendMessage(manager.EventMessage(GUIEVENT_DESTROY));
  // Deletion goes to the manager's queue instead of freeing here, and the result stays handle 0.
  manager.QueueDelete(c);
  return 0;
}

int SetInterface(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                 ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg("SetInterface", args, argc, 0);
  uint32_t index = 0;
  // Both arguments must be good; a stale component skips the interface check and its log line.
  if (c == nullptr || !InterfaceArg("SetInterface", Arg(args, argc, 1), &index)) return 0;
  c->SetInterface(&vm, index, nullptr);
  return 0;
}

int AddInterface(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                 ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg("AddInterface", args, argc, 0);
  uint32_t index = 0;
  if (c == nullptr || !InterfaceArg("AddInterface", Arg(args, argc, 1), &index)) return 0;
  // The data argument is optional; a value that is not a script array attaches none.
  c->AddInterface(&vm, index, DataArg("AddInterface", Arg(args, argc, 2)));
  return 0;
}

int RemoveInterface(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                    ScriptValue* result) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("RemoveInterface", args, argc, 0)) c->RemoveInterface();
  return 0;
}

int ManagerComponent(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                     ScriptValue* result) {
  result->SetInt(0);
  // A null component clears the root.
  if (Arg(args, argc, 0).Handle() == 0) {
    ManagerOf(holder).SetRootComponent(nullptr);
    return 0;
  }
  if (GuiComponent* c = ComponentArg("ManagerComponent", args, argc, 0))
    ManagerOf(holder).SetRootComponent(c);
  return 0;
}

int SetData(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg("SetData", args, argc, 0);
  if (c == nullptr) return 0;
  // SetData always writes the data of interface 0, while GetData reads the current interface's;
  // the two match only while interface 0 is current.
  if (!c->SetInterfaceData(0, DataArg("SetData", Arg(args, argc, 1))))
    Log("Gui: SetData: component %u has no interface\n", c->Handle());
  return 0;
}

int GetData(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  result->SetObjectHandle(0);
  if (GuiComponent* c = ComponentArg("GetData", args, argc, 0))
    SetDataResult(result, c->InterfaceData(c->CurrentInterface()));
  return 0;
}

int GetPrimaryData(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                   ScriptValue* result) {
  result->SetObjectHandle(0);
  if (GuiComponent* c = ComponentArg("GetPrimaryData", args, argc, 0))
    SetDataResult(result, c->InterfaceData(0));
  return 0;
}

int Transparent(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                ScriptValue* result) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("Transparent", args, argc, 0)) c->SetTransparent(1);
  return 0;
}

int Opaque(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("Opaque", args, argc, 0)) c->SetTransparent(0);
  return 0;
}

int IsHidden(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  GuiComponent* c = ComponentArg("IsHidden", args, argc, 0);
  // The result is the masked flag bit itself, not 0 or 1, so scripts should test it for non-zero.
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Flags() & GuiComponent::kFlagHidden) : 0);
  return 0;
}

int IsEnabled(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  GuiComponent* c = ComponentArg("IsEnabled", args, argc, 0);
  // As with IsHidden, the enabled bit's value is returned as it is.
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Flags() & GuiComponent::kFlagEnabled)
                              : 0);
  return 0;
}

int GetThis(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // The manager names the component whose handler is running; when it names none, the result is
  // handle 0.
  SetComponentResult(result, ManagerOf(holder).CurrentComponent());
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

// Registration order follows the library's table of natives.
const NativeEntry kNatives[] = {
    {"NewObject", NewObject},
    {"DeleteComponent", DeleteComponent},
    {"SetInterface", SetInterface},
    {"AddInterface", AddInterface},
    {"RemoveInterface", RemoveInterface},
    {"SetData", SetData},
    {"GetData", GetData},
    {"GetPrimaryData", GetPrimaryData},
    {"ManagerComponent", ManagerComponent},
    {"Transparent", Transparent},
    {"Opaque", Opaque},
    {"IsHidden", IsHidden},
    {"IsEnabled", IsEnabled},
    {"GetThis", GetThis},
    {"Gui_Post", GuiPost},
};

}  // namespace

void RegisterGuiNatives(ScriptVM& program, GuiManager& manager) {
  // Each native is bound by name to the program's record of it, with the manager as holder; the
  // tree natives are bound after this table.
  for (const NativeEntry& n : kNatives) program.Image().RegisterNative(&manager, n.name, n.callback);
  RegisterGuiTreeNatives(program, manager);
}
