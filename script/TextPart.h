#pragma once
// The part of a text that the native strncpy(text, position, count) gives,
// worked out in one place for the native and for the interpreter, which runs
// a call of that native with a constant count in place (the TextPart fused
// forms) when the native is bound to NativeTextPart.
#include <cstdint>
#include <cstring>

#include "script/ScriptValue.h"

class ScriptMachine;

// At most count bytes of text from byte position; all of text when the
// position (as unsigned: a negative one among them) lies past its end. A
// count is limited to 32,767 and a negative count takes nothing (each said
// in the log). A part of one character is a text of the table the process
// holds (ScriptValue::SetCharText): no storage. result must not hold the
// storage text lies in.
void TextPart(const char* text, int32_t position, int32_t count, ScriptValue* result);

// The byte at position when text reaches past it (a part of one character
// there); false when position is at or past its end. Only the bytes up to
// position are looked at: a character of a long text costs no scan of the
// rest of it.
[[gnu::always_inline]] inline bool TextCharAt(const char* text, int32_t position, char* c) {
  const uint32_t at = static_cast<uint32_t>(position);
  if (strnlen(text, static_cast<size_t>(at) + 1) <= at) return false;
  *c = text[at];
  return true;
}

// The native strncpy: TextPart of its three arguments.
int NativeTextPart(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
