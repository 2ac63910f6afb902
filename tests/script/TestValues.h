#pragma once
// The script values the tests hand to programs and natives: an int, a float
// and a text, each a fresh value of that type.
#include <cstdint>

#include "script/ScriptValue.h"

inline ScriptValue IntValue(int32_t i) {
  ScriptValue v;
  v.SetInt(i);
  return v;
}
inline ScriptValue FloatValue(float f) {
  ScriptValue v;
  v.SetFloat(f);
  return v;
}
inline ScriptValue TextValue(const char* s) {
  ScriptValue v;
  v.SetString(s);
  return v;
}
