/*
 * Four script natives that work through the shell object: each callback casts its holder back to
 * the Schell passed to RegisterShellNatives, reads its arguments with NativeText or NativeInt,
 * writes its answer into result and returns 0. StringReplace works only on its own arguments. The
 * variable natives hand their texts to the shell. EvalFormatedString has the shell expand a text
 * into a stack buffer.
 */
#include "script/ShellNatives.h"

#include <cstring>
#include <string>

#include "core/Schell.h"
#include "script/NativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// The cast holds only because every binding made in RegisterShellNatives passes a Schell as
// holder.
Schell* Shell(void* holder) { return static_cast<Schell*>(holder); }

// The text with the first occurrence of search replaced, cut to 1023
// characters; an empty or absent search leaves the text as it is.
int NativeStringReplace(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  // The text is copied into a std::string because replace edits it in place; search and
  // replacement are only read.
  std::string text = NativeText(vm, 0);
  const char* search = NativeText(vm, 1);
  const char* replacement = NativeText(vm, 2);
  // Without the empty check, find("") would match at 0 and put the replacement before the text;
  // with text "a$b", search "$" and replacement "-", at is 1 and the result is "a-b".
  size_t at = *search != '\0' ? text.find(search) : std::string::npos;
  if (at != std::string::npos) text.replace(at, std::strlen(search), replacement);
  // The cut comes after the replacement, so growth is cut too: 1020 characters with a 3-character
  // match replaced by 10 give 1027, kept as 1023.
  if (text.size() > static_cast<size_t>(kStringReplaceMax)) text.resize(kStringReplaceMax);
  result->SetString(text.c_str());
  return 0;
}

int NativeSetEnvironmentVariable(void* holder, ScriptMachine& vm, int32_t, ScriptValue*,
                                 ScriptValue* result) {
  Shell(holder)->SetVariable(NativeText(vm, 0), NativeText(vm, 1));
  result->SetInt(0);
  return 0;
}

int NativeDeleteEnvironmentVariable(void* holder, ScriptMachine& vm, int32_t, ScriptValue*,
                                    ScriptValue* result) {
  Shell(holder)->DeleteVariable(NativeText(vm, 0));
  result->SetInt(0);
  return 0;
}

// Expands with an output of size bytes, never more than 2048; a size below 1
// gives the empty text.
int NativeEvalFormatedString(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  int32_t size = NativeInt(vm, 1);
  // The cap keeps Expand inside output; a size of 5000 is taken as 2048.
  if (size > kEvalFormatedMax) size = kEvalFormatedMax;
  char output[kEvalFormatedMax];
  // This is set first because Expand is skipped when size is not positive, and result still needs
  // a terminated text.
  output[0] = '\0';
  if (size > 0) Shell(holder)->Expand(NativeText(vm, 0), output, static_cast<size_t>(size));
  result->SetString(output);
  return 0;
}

}  // namespace

void RegisterShellNatives(ScriptVM& vm, Schell& shell) {
  vm.Image().RegisterNative(&shell, "StringReplace", NativeStringReplace);
  vm.Image().RegisterNative(&shell, "SetEnvironmentVariable", NativeSetEnvironmentVariable);
  vm.Image().RegisterNative(&shell, "DeleteEnvironmentVariable", NativeDeleteEnvironmentVariable);
  vm.Image().RegisterNative(&shell, "EvalFormatedString", NativeEvalFormatedString);
}
