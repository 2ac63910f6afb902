#pragma once
// The script engine's fatal error report ("VM Error..."): the lexer's fatal
// errors and every run-time fault of the virtual machine end here. The text
// goes to the log and to stderr, then the process ends.
//
// A program that must survive a script fault (the tests, a tool that checks
// scripts) installs a hook: the report is still logged and written to
// stderr, the hook receives the text, and ScriptVMError returns instead of
// ending the process. The virtual machine then abandons the script call that
// faulted and returns to its caller.

// Receives the formatted report (without the title).
using ScriptErrorHook = void (*)(const char* message, void* context);

// Installs the hook (null restores ending the process). Returns the previous
// hook; its context is written to *previousContext when that is not null.
ScriptErrorHook SetScriptErrorHook(ScriptErrorHook hook, void* context,
                                   void** previousContext = nullptr);

// Exit code of a process ended by a script error.
constexpr int kScriptErrorExitCode = 1;

// Formats the message (printf rules, at most 2,047 characters), logs it and
// writes it to stderr under the title "VM Error...", then ends the process
// unless a hook is installed. A null format reports "Unknown Error" and
// always returns. The code is not used.
void ScriptVMError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
