#pragma once
// The progress bar of a loading dialog, advanced while scripts, sounds and
// music load. There is no dialog on Linux: whoever shows progress installs a
// hook, which gets the new total at once on every step.
#include <cstdint>

class ProgressBar {
public:
  using Hook = void (*)(void* context, int32_t controlId, int32_t total);

  explicit ProgressBar(int32_t controlId = 0) : controlId_(controlId) {}

  void SetHook(Hook hook, void* context) {
    hook_ = hook;
    context_ = context;
  }
  // total += n; the hook, when one is installed, sees the new total.
  void Step(int32_t n);
  int32_t Total() const { return total_; }
  int32_t ControlId() const { return controlId_; }

private:
  int32_t controlId_;
  Hook hook_ = nullptr;
  void* context_ = nullptr;
  int32_t total_ = 0;
};
