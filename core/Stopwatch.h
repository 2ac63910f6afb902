#pragma once
// Clocks read from the process millisecond clock: SecondsNow, TimeStamp and
// Stopwatch. A stopwatch's reading only changes when it is stopped.
#include <cstdint>

// Seconds since the process started, as a float.
float SecondsNow();

class TimeStamp {
public:
  // Reads the clock; keeps the reading and its value in seconds.
  uint32_t Now();
  double Seconds() const { return seconds_; }
  uint32_t Milliseconds() const { return milliseconds_; }

private:
  double seconds_ = 0.0;
  uint32_t milliseconds_ = 0;
};

class Stopwatch {
public:
  void Reset() {
    accumulatedMs_ = 0;
    running_ = 0;
  }
  void Start();
  void Stop();
  // Whole milliseconds measured between starts and stops, exactly.
  double ElapsedMs() const { return static_cast<double>(accumulatedMs_); }
  bool Running() const { return running_ != 0; }

private:
  uint64_t accumulatedMs_ = 0;
  TimeStamp start_;
  TimeStamp stop_;
  int32_t running_ = 0;
};
