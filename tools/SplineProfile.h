#pragma once
// A slope profile along a scene's course spline: keys of (distance along
// the spline, slope class), one per stretch of the course whose smoothed
// slope class stays the same. Its arrays live in the scene's memory block.
#include <cstdint>

class MemoryBlock;
class SceneData;
struct SceneSpline;

class SplineProfile {
public:
  SplineProfile(MemoryBlock* block, SceneData* scene) : block_(block), scene_(scene) {}
  ~SplineProfile();
  SplineProfile(const SplineProfile&) = delete;
  SplineProfile& operator=(const SplineProfile&) = delete;

  // Rebuilds the keys from the spline: every sample's gradient is put in a
  // class of the table (the first class value above it, or the middle of
  // that value and the one before; the last value when none is above), one
  // value per 100 length units is the median of a window of n / (smoothing
  // + 1) samples, and runs of equal values longer than a fifth of
  // (values / (smoothing + 1)) become keys; a last key at the spline's
  // length always ends the profile. A spline shorter than 100 units gives
  // one value over all samples. False (and an empty profile) without
  // samples, length or classes, or when memory runs out.
  bool Build(const SceneSpline& spline, int32_t smoothing, const float* classes, int32_t classCount);
  // Removes every key.
  void Clear() { keyCount_ = 0; }

  int32_t KeyCount() const { return keyCount_; }
  float Distance(int32_t k) const { return k >= 0 && k < keyCount_ ? distances_[k] : 0.0f; }
  float Value(int32_t k) const { return k >= 0 && k < keyCount_ ? values_[k] : 0.0f; }
  SceneData* Scene() const { return scene_; }

private:
  // Appends a key; the first key's distance is always 0.
  bool AddKey(float distance, float value);

  MemoryBlock* block_;
  SceneData* scene_;
  int32_t keyCount_ = 0;
  int32_t capacity_ = 0;
  float* values_ = nullptr;
  float* distances_ = nullptr;
};
