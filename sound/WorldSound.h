#pragma once
// One sample of a sound category with its cumulative pick weight (0..1) in
// the category and the name it was loaded from.
#include <cstdint>

class MemoryBlock;

class WorldSound {
public:
  static constexpr int32_t kNameSize = 260;

  explicit WorldSound(MemoryBlock* block) : block_(block) {}

  int32_t Sample() const { return sample_; }
  // Negative samples and weights are ignored.
  void SetSample(int32_t sample) {
    if (sample >= 0) sample_ = sample;
  }
  float Weight() const { return weight_; }
  void SetWeight(float weight) {
    if (weight >= 0.0f) weight_ = weight;
  }
  char* Name() { return name_; }
  const char* Name() const { return name_; }
  MemoryBlock* Block() const { return block_; }

private:
  MemoryBlock* block_;
  int32_t sample_ = -1;
  float weight_ = 0.0f;
  char name_[kNameSize] = {};
};
