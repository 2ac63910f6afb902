#pragma once
// How the GUI natives read their arguments: components are handles of the
// shared registry, numbers may come as ints or floats. A stale or unknown
// handle, or a component of the wrong class, gives null with a log line
// naming the native.
#include <cstdint>

class GuiComponent;
class GuiContainer;
class GuiObject;
class ScriptValue;
class ScriptVM;

// The signature every GUI native has.
#define GUI_NATIVE(fn) \
  int fn(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result)

// Script units per screen unit: the GUI's screen units are the script's.
// Positions and sizes taken are multiplied by it, those given back divided.
constexpr float kGuiUnit = 1.0f;

// Argument i, or an empty value when the call passed fewer.
const ScriptValue& GuiNativeArg(const ScriptValue* args, int32_t argc, int32_t i);
GuiComponent* GuiComponentArg(const char* native, const ScriptValue* args, int32_t argc,
                              int32_t i);
GuiObject* GuiObjectArg(const char* native, const ScriptValue* args, int32_t argc,
                        int32_t i);
GuiContainer* GuiContainerArg(const char* native, const ScriptValue* args, int32_t argc,
                              int32_t i);
// A number argument as a float (an int is converted); 0 for anything else.
float GuiFloatArg(const ScriptValue* args, int32_t argc, int32_t i);
// A position or size argument in screen units (GuiFloatArg times the unit).
float GuiUnitArg(const ScriptValue* args, int32_t argc, int32_t i);
// A number argument as an int (a float is truncated toward zero).
int32_t GuiIntArg(const ScriptValue* args, int32_t argc, int32_t i);
// The component as an object result (null is handle 0).
void SetGuiComponentResult(ScriptValue* result, const GuiComponent* c);
