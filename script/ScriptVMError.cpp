#include "script/ScriptVMError.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/Log.h"

namespace {

ScriptErrorHook g_hook = nullptr;
void* g_hookContext = nullptr;

// Stands in for the message box: the title and the text on stderr, where a
// player starting the game from a terminal or a crash log sees it.
void ShowErrorBox(const char* text) {
  std::fprintf(stderr, "VM Error...: %s", text);
  size_t n = 0;
  while (text[n] != '\0') ++n;
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

ScriptErrorHook SetScriptErrorHook(ScriptErrorHook hook, void* context, void** previousContext) {
  ScriptErrorHook previous = g_hook;
  if (previousContext != nullptr) *previousContext = g_hookContext;
  g_hook = hook;
  g_hookContext = context;
  return previous;
}

void ScriptVMError(int code, const char* format, ...) {
  (void)code;
  if (format == nullptr) {
    Log("Unknown Error");
    ShowErrorBox("Unknown Error");
    if (g_hook != nullptr) g_hook("Unknown Error", g_hookContext);
    return;
  }
  char message[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Log("%s", message);
  ShowErrorBox(message);
  if (g_hook != nullptr) {
    g_hook(message, g_hookContext);
    return;
  }
  // A fatal script error is a failure of the run: end with a nonzero code.
  std::exit(kScriptErrorExitCode);
}
