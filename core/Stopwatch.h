#pragma once
// Clocks read from the process millisecond clock: SecondsNow, TimeStamp and
// Stopwatch. A stopwatch's reading only changes when it is stopped.
#include <cstdint>

// Seconds since the process started, as a float.
float SecondsNow();

class TimeStamp {
public:
  uint32_t Now();
  double Seconds() const { return seconds_; }

private:
  double seconds_ = 0.0;
};

class Stopwatch {
public:
  void Reset() {
    accumulated_ = 0.0;
    running_ = 0;
  }
  void Start();
  void Stop();
  double ElapsedMs() const { return accumulated_ * 1000.0; }
  bool Running() const { return running_ != 0; }

private:
  double accumulated_ = 0.0;
  TimeStamp start_;
  TimeStamp stop_;
  int32_t running_ = 0;
};
