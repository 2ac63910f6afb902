/*
 * Works out the part of a text that the native strncpy returns, and binds that native: it reads
 * text, position and count from the machine's arguments and passes them to TextPart.
 */
#include "script/TextPart.h"

#include <string>

#include "core/Log.h"
#include "script/NativeArgs.h"
#include "script/StandardNatives.h"

void TextPart(const char* text, int32_t position, int32_t count, ScriptValue* result) {
  const uint32_t at = static_cast<uint32_t>(position);
  const size_t wanted = static_cast<size_t>(
      count < 0 ? 0 : (count < ScriptStdLib::kMaxTextLength ? count : ScriptStdLib::kMaxTextLength));
  // The length of text, or at + wanted when text is at least that long.
  const size_t length = strnlen(text, at + wanted);
  if (at > length) {
    result->SetString(text);
    return;
  }
  if (count < 0) {
    Log("strncpy: negative length %d, nothing copied\n", count);
    count = 0;
  } else if (count > ScriptStdLib::kMaxTextLength) {
    Log("strncpy: length %d limited to %d\n", count, ScriptStdLib::kMaxTextLength);
    count = ScriptStdLib::kMaxTextLength;
  }
  // length is at most at + wanted, so only the needed bytes are scanned. For example, "hello" at
  // position 1 with count 3: strnlen stops at 4, take is 4 - 1 = 3, and the part is "ell".
  size_t take = length - at;
  if (take > static_cast<size_t>(count)) take = static_cast<size_t>(count);
  if (take == 1) {
    result->SetCharText(text[at]);
    return;
  }
  std::string part(text + at, take);
  result->SetString(part.c_str());
}

int NativeTextPart(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  TextPart(NativeText(vm, 0), NativeInt(vm, 1), NativeInt(vm, 2), result);
  return 0;
}
