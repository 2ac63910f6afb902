#include "gui/GuiArgumentCheck.h"

#include "script/ScriptType.h"
#include "script/ScriptValue.h"

namespace {

// The value type a parameter of that type id is read as; SVT_OBJECT for
// every type that is not a scalar, SVT_NONE for one that takes anything.
uint8_t ExpectedValueType(int32_t paramType) {
  switch (paramType) {
    case TYPEID_VOID: return SVT_NONE;
    case TYPEID_STRING: return SVT_STRING;
    case TYPEID_INT:
    case TYPEID_BOOL:
    case TYPEID_INTERFACE: return SVT_INT;
    case TYPEID_FLOAT:
    case TYPEID_F64: return SVT_FLOAT;
    default: return SVT_OBJECT;
  }
}

}  // namespace

GuiArgumentFit FitGuiArgument(int32_t paramType, const ScriptValue& value) {
  uint8_t expected = ExpectedValueType(paramType);
  uint8_t type = value.Type();
  switch (expected) {
    case SVT_NONE:
      return GuiArgumentFit::Pass;
    case SVT_STRING:
      return type == SVT_STRING ? GuiArgumentFit::Pass : GuiArgumentFit::Drop;
    case SVT_INT:
      if (type == SVT_INT) return GuiArgumentFit::Pass;
      return type == SVT_FLOAT ? GuiArgumentFit::Convert : GuiArgumentFit::Drop;
    case SVT_FLOAT:
      if (type == SVT_FLOAT) return GuiArgumentFit::Pass;
      return type == SVT_INT ? GuiArgumentFit::Convert : GuiArgumentFit::Drop;
    default:
      // Objects, arrays, buffers and function references travel as they
      // are; an int names an engine object by its handle, 0 none at all. A
      // reference to a variable slot means nothing in the handler's frame.
      if (type == SVT_OBJECT || type == SVT_BUFFER) return GuiArgumentFit::Pass;
      if (type == SVT_REFERENCE)
        return value.Mode() == REF_CODE ? GuiArgumentFit::Pass : GuiArgumentFit::Drop;
      if (type == SVT_INT)
        return value.Int() == 0 ? GuiArgumentFit::DropSilently : GuiArgumentFit::Convert;
      return GuiArgumentFit::Drop;
  }
}

void ConvertGuiArgument(int32_t paramType, ScriptValue& value) {
  switch (ExpectedValueType(paramType)) {
    case SVT_INT:
      if (value.Type() == SVT_FLOAT) value.SetNumber(SVT_INT, value.Float());
      break;
    case SVT_FLOAT:
      if (value.Type() == SVT_INT) value.SetFloat(static_cast<float>(value.Int()));
      break;
    case SVT_OBJECT:
      // A handle, never a pointer: the value does not get the VM-owned mark.
      if (value.Type() == SVT_INT) value.SetObjectHandle(value.Word());
      break;
    default:
      break;
  }
}
