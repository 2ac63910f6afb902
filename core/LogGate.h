#pragma once
// A gate on the log for a stretch of work done on someone else's behalf:
// while one is installed, every line is offered to it before it is written,
// and a line it turns down is not written (the gate keeps count of it). The
// network installs a peer's gate while it handles what that peer sent, so
// that no peer can fill the log and stall the program with lines of one kind.
class LogGate {
public:
  virtual ~LogGate() = default;
  // format is the kind of line (every line of one call site passes the same
  // format), text the line as it would be written.
  virtual bool Admit(const char* format, const char* text) = 0;
};

// Installs gate (null: none) and returns the one it replaces.
LogGate* SetLogGate(LogGate* gate);
LogGate* GetLogGate();

// Writes a line whatever gate is installed: a gate's own counts.
void LogUngated(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a gate for the life of the scope, then puts the previous one back.
class ScopedLogGate {
public:
  explicit ScopedLogGate(LogGate* gate) : previous_(SetLogGate(gate)) {}
  ~ScopedLogGate() { SetLogGate(previous_); }
  ScopedLogGate(const ScopedLogGate&) = delete;
  ScopedLogGate& operator=(const ScopedLogGate&) = delete;

private:
  LogGate* previous_;
};
