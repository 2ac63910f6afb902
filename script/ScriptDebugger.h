#pragma once
// The trace and step state of a running program. Instrumented script code
// drives it through the debugger instructions: it keeps the open script
// frames with their source file, current line, function name and the
// addresses of watched parameters and locals, and writes a call trace and a
// statement trace to the log while tracing or stepping is on. The compiler
// emits none of these instructions, so the state stays idle unless loaded
// code carries them.
#include <cstdint>

class ScriptValue;

struct DebugWatch {
  const char* name;
  ScriptValue* value;
};

struct DebugFrame {
  static constexpr int kMaxWatched = 32;
  const char* file;
  int32_t line;
  const char* function;
  DebugWatch params[kMaxWatched];
  DebugWatch locals[kMaxWatched];
  int32_t paramCount;
  int32_t localCount;
  ScriptValue* paramBase;  // the stack value at BP when the frame opened
  ScriptValue* localBase;  // the stack value at SP - 2 when the frame opened
};

class ScriptDebugger {
public:
  static constexpr int kMaxFrames = 256;

  ScriptDebugger();

  // Opens the next frame. Past 256 open frames the frame is counted but not
  // recorded, so the matching PopFrame still balances.
  void PushFrame(const char* function, ScriptValue* paramBase, ScriptValue* localBase);
  // Sets the current frame's line and file and writes the entry line while
  // tracing or stepping.
  void EnterLine(int32_t line, const char* file);
  void WatchParam(const char* name);
  void WatchLocal(const char* name);
  // Sets the current frame's line and writes the statement line while
  // stepping.
  void StepLine(int32_t line);
  // Writes the exit line while tracing or stepping and closes the frame.
  void PopFrame();
  void Checkpoint();
  // Reports the position and stops in an attached debugger; without one the
  // report is all it does.
  void Breakpoint();
  void TraceOn() { ++trace_; }
  void TraceOff() { --trace_; }
  void StepOn() { ++step_; }
  void StepOff() { --step_; }

  // The innermost recorded frame; null when none is open.
  DebugFrame* Current() const { return current_; }
  DebugFrame* Frame(int i) { return (i >= 0 && i < kMaxFrames) ? &frames_[i] : nullptr; }
  int32_t Depth() const { return depth_; }
  int32_t TraceCounter() const { return trace_; }
  int32_t StepCounter() const { return step_; }

private:
  bool Tracing() const { return trace_ != 0 || step_ != 0; }
  void WriteCallLine(const char* arrow);

  DebugFrame* current_ = nullptr;
  DebugFrame frames_[kMaxFrames];
  int32_t depth_ = 0;
  int32_t step_ = 0;
  int32_t trace_ = 0;
};
