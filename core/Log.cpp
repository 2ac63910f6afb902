/*
 * Each logging call checks the mask, formats into a buffer, offers the line to the installed gate,
 * and writes it to the console sink when one is set, otherwise to the debug output (stderr, the
 * observer, or both). The mask starts at 0, so nothing is written before SetLogMask. Log and
 * LogLevel each format into one static buffer of their own, so a call overwrites the previous line
 * of the same function.
 */
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/DbgConsole.h"
#include "core/LogGate.h"

namespace {

Dbg_Console* g_sink = nullptr;
uint32_t g_mask = 0;
bool g_stderr = false;
DebugOutputObserver g_observer = nullptr;
void* g_observerContext = nullptr;
LogGate* g_gate = nullptr;

char g_formatTempBuffer[2048];
char g_logLevelBuffer[2048];
char g_logBuffer[2048];

// vsnprintf into buffer; a text cut at the buffer's size still ends its
// line when the whole would have (marked "...", so the cut shows), and the
// next line starts on a line of its own.
void FormatLine(char* buffer, size_t size, const char* format, va_list args) {
  const int n = std::vsnprintf(buffer, size, format, args);
  // The buffer is left untouched when the text fit or formatting failed. For example, with 2048
  // bytes and a 3000-character line ending in LF, the last five bytes become "...\n" and the
  // terminator.
  if (n < 0 || static_cast<size_t>(n) < size) return;
  const size_t length = std::strlen(format);
  if (length == 0 || format[length - 1] != '\n' || size < 5) return;
  std::memcpy(buffer + size - 5, "...\n", 5);
}

}  // namespace

void SetLogSink(Dbg_Console* console) { g_sink = console; }
Dbg_Console* GetLogSink() { return g_sink; }
void SetLogMask(uint32_t mask) { g_mask = mask | LOG_ALWAYS; }
uint32_t GetLogMask() { return g_mask; }

void SetDebugOutputToStderr(bool on) { g_stderr = on; }

void SetDebugOutputObserver(DebugOutputObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

void OutputDebugText(const char* text) {
  if (g_stderr) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  if (g_observer) g_observer(text, g_observerContext);
}

static void Emit(const char* text) {
  // A line goes either to the sink or to the debug output from here, not to both.
  if (g_sink)
    g_sink->Write(text);
  else
    OutputDebugText(text);
}

LogGate* SetLogGate(LogGate* gate) {
  LogGate* previous = g_gate;
  g_gate = gate;
  return previous;
}

LogGate* GetLogGate() { return g_gate; }

// A line that the installed gate turns down is not written.
static void EmitGated(const char* format, const char* text) {
  if (g_gate != nullptr && !g_gate->Admit(format, text)) return;
  Emit(text);
}

void LogLevel(uint32_t level, const char* format, ...) {
  if ((level & g_mask) == 0) return;
  va_list args;
  va_start(args, format);
  FormatLine(g_logLevelBuffer, sizeof g_logLevelBuffer, format, args);
  va_end(args);
  EmitGated(format, g_logLevelBuffer);
}

void Log(const char* format, ...) {
  if ((1u & g_mask) == 0) return;
  va_list args;
  va_start(args, format);
  FormatLine(g_logBuffer, sizeof g_logBuffer, format, args);
  va_end(args);
  EmitGated(format, g_logBuffer);
}

void LogUngated(const char* format, ...) {
  if ((1u & g_mask) == 0) return;
  // A stack buffer is used instead of g_logBuffer, so a gate can call this from inside Admit
  // without overwriting the line it is judging.
  char line[2048];
  va_list args;
  va_start(args, format);
  FormatLine(line, sizeof line, format, args);
  va_end(args);
  Emit(line);
}

const char* FormatTemp(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // No cut marker is added here; a long text simply stops at 2047 characters.
  std::vsnprintf(g_formatTempBuffer, sizeof g_formatTempBuffer, format, args);
  va_end(args);
  return g_formatTempBuffer;
}
