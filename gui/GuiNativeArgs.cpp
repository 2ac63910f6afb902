/*
 * Helpers the natives use to read their arguments. An index at or past argc yields a static none
 * value, so a native called with too few arguments never reads past args. Component arguments are
 * resolved through the handle registry and then checked by kind, with a log line naming the
 * native. Numbers accept either int or float.
 */
#include "gui/GuiNativeArgs.h"

#include "core/Log.h"
#include "core/TruncateToInt.h"
#include "gui/GuiComponent.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "script/ScriptValue.h"

const ScriptValue& GuiNativeArg(const ScriptValue* args, int32_t argc, int32_t i) {
  static const ScriptValue kNone;
  // The static none value is shared by every call, and callers only read it.
  return i < argc ? args[i] : kNone;
}

GuiComponent* GuiComponentArg(const char* native, const ScriptValue* args, int32_t argc,
                              int32_t i) {
  uint32_t handle = GuiNativeArg(args, argc, i).Handle();
  GuiComponent* c = GuiManager::ResolveComponent(handle);
  if (c == nullptr) Log("Gui: %s: component %u does not exist\n", native, handle);
  return c;
}

GuiObject* GuiObjectArg(const char* native, const ScriptValue* args, int32_t argc,
                        int32_t i) {
  GuiComponent* c = GuiComponentArg(native, args, argc, i);
  if (c == nullptr) return nullptr;
  // The kind is checked before the static_cast, so a wrong kind gives null instead of a mistyped
  // pointer.
  if (!c->IsObject()) {
    Log("Gui: %s: component %u is not a GUI object\n", native, c->Handle());
    return nullptr;
  }
  return static_cast<GuiObject*>(c);
}

GuiContainer* GuiContainerArg(const char* native, const ScriptValue* args, int32_t argc,
                              int32_t i) {
  GuiComponent* c = GuiComponentArg(native, args, argc, i);
  if (c == nullptr) return nullptr;
  // Same check for containers: IsContainer is nonzero only in classes that override it, such as
  // GuiContainer.
  if (!c->IsContainer()) {
    Log("Gui: %s: component %u is not a container\n", native, c->Handle());
    return nullptr;
  }
  return static_cast<GuiContainer*>(c);
}

float GuiFloatArg(const ScriptValue* args, int32_t argc, int32_t i) {
  const ScriptValue& v = GuiNativeArg(args, argc, i);
  // An int is converted to float. A string, a missing argument or any other type gives 0.
  if (v.Type() == SVT_FLOAT) return v.Float();
  if (v.Type() == SVT_INT) return static_cast<float>(v.Int());
  return 0.0f;
}

float GuiUnitArg(const ScriptValue* args, int32_t argc, int32_t i) {
  // Converts script units to screen units. For example, 1.5 becomes 1.5 * kGuiUnit.
  return GuiFloatArg(args, argc, i) * kGuiUnit;
}

int32_t GuiIntArg(const ScriptValue* args, int32_t argc, int32_t i) {
  const ScriptValue& v = GuiNativeArg(args, argc, i);
  // A float is passed through TruncateToInt. Non-numeric types give 0.
  if (v.Type() == SVT_FLOAT) return TruncateToInt(v.Float());
  if (v.Type() == SVT_INT) return v.Int();
  return 0;
}

void SetGuiComponentResult(ScriptValue* result, const GuiComponent* c) {
  // A null component gives the script handle 0.
  result->SetObjectHandle(c != nullptr ? c->Handle() : 0);
}
