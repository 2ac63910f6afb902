#pragma once
// The debug console: keeps a log file named after its title and forwards
// every line to the debugger output. The log file has a total bound: once a
// line would take it past kLogFileLimit bytes, it is renamed to the same
// name with ".1" added (replacing the earlier one) and a new file begins,
// so the log never takes more than twice that on disk and keeps at least
// the last kLogFileLimit bytes written. There is no console window on Linux;
// a console asked for one keeps the text buffer (the most recent output) so
// tools and tests can read what the window would show.
#include <cstdint>
#include <cstdio>
#include <string>

class Dbg_Console {
public:
  static constexpr uint64_t kLogFileLimit = 16u << 20;

  Dbg_Console(void* owner, void* instance, const char* title, int32_t textCapacity, int32_t logToFile,
              int32_t showWindow);
  virtual ~Dbg_Console();

  virtual void Pump(int32_t periodMs);
  virtual void Hook(int32_t) {}
  // Called with each line the user types; the default echoes it.
  virtual void OnCommand(const char* line);
  virtual int32_t RequestClose();

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes text as it stands ('%' is not interpreted).
  void Write(const char* text);
  int32_t IsOpen() const { return closeRequested_ ? 0 : 1; }
  void Clear();
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }

  // The typed-line path of the window's input field: the first line of the
  // input, cut at 512 characters, goes to OnCommand.
  void SubmitInput(const char* input);

  const char* Text() const { return text_ ? text_ : ""; }
  int32_t TextLength() const { return textLength_; }
  bool HasLogFile() const { return logFile_ != nullptr; }
  // The size past which the log file starts again (tests make it small).
  void SetLogFileLimit(uint64_t bytes) { logFileLimit_ = bytes; }
  bool IsVisible() const { return visible_; }

private:
  void AppendToText(const char* line);
  // Writes the line to the log file, starting a new file first when the
  // line would take this one past its limit.
  void WriteToFile(const char* line);

  std::string logName_;
  uint64_t logFileLimit_ = kLogFileLimit;
  uint64_t logFileBytes_ = 0;

  int32_t hasWindow_ = 0;
  int32_t timerPeriod_ = 0;
  int32_t closeRequested_ = 0;
  int32_t textCapacity_ = 0;
  int32_t textLength_ = 0;
  char* text_ = nullptr;
  FILE* logFile_ = nullptr;
  char line_[4096];
  char converted_[4096];
  void* owner_ = nullptr;
  void* instance_ = nullptr;
  bool visible_ = false;
};
