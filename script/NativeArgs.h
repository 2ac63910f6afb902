#pragma once
// Reading a native's arguments by position, as the declaration promises
// them: the payload taken as an int, as the bits of a float (a text, an
// array or a record reads as 0, as in the interpreter's arithmetic: its
// payload is an address), or as a text (the empty text for a null payload
// or a value of another type; a text lent to a native that borrows its
// texts is read where it lives). An index past the arguments reads an empty
// value (ScriptMachine::Arg logs it).
#include <cstdint>

#include "script/ScriptMachine.h"
#include "script/ScriptValue.h"

inline int32_t NativeInt(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberInt(); }
inline float NativeFloat(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberFloat(); }
inline const char* NativeText(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->TextOrView(); }
