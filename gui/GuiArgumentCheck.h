#pragma once
// How a value of a GUI message fits the parameter of the script handler that
// receives it. The handler reads its parameter as the declared type, so a
// value of another type is never handed over as it is: ints and floats are
// converted, an int handle becomes an object handle, and anything else
// stops the message.
#include <cstdint>

class ScriptValue;

enum class GuiArgumentFit {
  Pass,          // the value has the parameter's type
  Convert,       // ConvertGuiArgument makes it fit
  DropSilently,  // int 0 for an object parameter: the message is dropped
  Drop,          // no obvious conversion: the message is dropped with a log line
};

// paramType is a script type id as module entries carry them: 0 none (takes
// anything), 1 string, 2 int, 3 float, 10 boolean (an int), 11 double (a
// float), 12 interface (an int); any other id names a class, structure,
// function or array type and takes an object value.
GuiArgumentFit FitGuiArgument(int32_t paramType, const ScriptValue& value);
// Converts value in place to the parameter's type (after Convert).
void ConvertGuiArgument(int32_t paramType, ScriptValue& value);
