#pragma once
// Process-wide printf-style logging. A line passes the level mask and goes to
// the installed console (its log file and the debugger output), or straight to
// the debugger output when no console is installed. On Linux the debugger
// output is stderr, switched on with SetDebugOutputToStderr.
#include <cstdint>

class Dbg_Console;

constexpr uint32_t LOG_ALWAYS = 0x80000000u;

void SetLogSink(Dbg_Console* console);
Dbg_Console* GetLogSink();
// LogMask = mask | 0x80000000, so leak reports are always written.
void SetLogMask(uint32_t mask);
uint32_t GetLogMask();

void LogLevel(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The common log call: level 1.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into one shared 2048-byte buffer; the next call overwrites it.
const char* FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The stand-in for the debugger output: stderr when enabled, and an optional
// observer that tests use to see every line that reaches it.
void OutputDebugText(const char* text);
void SetDebugOutputToStderr(bool on);
using DebugOutputObserver = void (*)(const char* text, void* context);
void SetDebugOutputObserver(DebugOutputObserver observer, void* context);
