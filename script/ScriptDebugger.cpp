/*
 * Keeps the open script frames in a fixed array indexed by depth, with current_ pointing at the
 * innermost recorded one. PushFrame must come before EnterLine, the watch calls and StepLine,
 * which do nothing without a current frame. PopFrame clears the frame and steps back. Whether
 * trace lines are written depends on the trace and step counters.
 */
#include "script/ScriptDebugger.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "platform/PathResolver.h"
#include "script/ScriptValue.h"

namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Whether a debugger is attached to the process (Linux reports its pid).
bool DebuggerAttached() {
  // Where the status file cannot be opened, no debugger is reported.
  FILE* f = platform::OpenFile("/proc/self/status", "r");
  if (f == nullptr) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      int pid = 0;
      // A failed parse leaves pid at 0, which counts as not attached.
      std::sscanf(line + 10, "%d", &pid);
      attached = pid != 0;
      break;
    }
  }
  std::fclose(f);
  return attached;
}

}  // namespace

ScriptDebugger::ScriptDebugger() { std::memset(frames_, 0, sizeof frames_); }

void ScriptDebugger::PushFrame(const char* function, ScriptValue* paramBase,
                               ScriptValue* localBase) {
  // depth_ counts every push, so frames past kMaxFrames leave current_ null and the calls that
  // need a frame return early.
  if (depth_ >= 0 && depth_ < kMaxFrames) {
    DebugFrame& f = frames_[depth_];
    f.function = function;
    f.paramBase = paramBase;
    f.localBase = localBase;
    current_ = &f;
  } else {
    // Logged once for each overflow, when depth first reaches kMaxFrames.
    if (depth_ == kMaxFrames) Log("Script debugger: more than %d open frames\n", kMaxFrames);
    current_ = nullptr;
  }
  ++depth_;
}

void ScriptDebugger::WriteCallLine(const char* arrow) {
  Log("%s(%d):\t %s ", OrEmpty(current_->file), current_->line, arrow);
  // Lists only the recorded frames: at depth 300 it prints 256 names.
  int last = depth_ < kMaxFrames ? depth_ : kMaxFrames;
  for (int i = 0; i < last; ++i) Log("/%s", OrEmpty(frames_[i].function));
  Log("\n");
}

void ScriptDebugger::EnterLine(int32_t line, const char* file) {
  if (current_ == nullptr) return;
  current_->line = line;
  current_->file = file;
  if (Tracing()) WriteCallLine("->");
}

void ScriptDebugger::WatchParam(const char* name) {
  if (current_ == nullptr || current_->paramCount >= DebugFrame::kMaxWatched) return;
  DebugWatch& w = current_->params[current_->paramCount];
  w.name = name;
  // The nth watched parameter is taken at paramBase + n, so the watch calls must come in slot
  // order.
  w.value = current_->paramBase + current_->paramCount;
  ++current_->paramCount;
}

void ScriptDebugger::WatchLocal(const char* name) {
  if (current_ == nullptr || current_->localCount >= DebugFrame::kMaxWatched) return;
  DebugWatch& w = current_->locals[current_->localCount];
  w.name = name;
  w.value = current_->localBase + current_->localCount;
  ++current_->localCount;
}

void ScriptDebugger::StepLine(int32_t line) {
  if (current_ == nullptr) return;
  current_->line = line;
  if (step_ != 0) Log("%s(%d):\t *step*\n", OrEmpty(current_->file), current_->line);
}

void ScriptDebugger::PopFrame() {
  if (depth_ <= 0) return;
  if (current_ != nullptr) {
    if (Tracing()) WriteCallLine("<-");
    // PushFrame does not reset the counts, so clearing here lets the next push start with no
    // watches.
    std::memset(current_, 0, sizeof *current_);
  }
  --depth_;
  // For example, popping from depth 257 to 256 makes frames_[255] current again.
  current_ = (depth_ > 0 && depth_ <= kMaxFrames) ? &frames_[depth_ - 1] : nullptr;
}

void ScriptDebugger::Checkpoint() {
  if (current_ == nullptr) {
    Log("(no script frame): checkpoint\n");
    return;
  }
  Log("%s(%d): checkpoint\n", OrEmpty(current_->file), current_->line);
}

void ScriptDebugger::Breakpoint() {
  if (current_ == nullptr)
    Log("(no script frame): breakpoint\n");
  else
    Log("%s(%d): breakpoint\n", OrEmpty(current_->file), current_->line);
  // Raised only when a debugger is attached, because SIGTRAP would otherwise end the process.
  if (DebuggerAttached()) std::raise(SIGTRAP);
}
