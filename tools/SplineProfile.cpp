/*
 * Builds a slope profile from a course spline in three passes: each sample's gradient is snapped
 * to a value of the class table, the samples are resampled to one median value per 100 length
 * units, and runs of equal values long enough are kept as keys. The keys live in two parallel
 * arrays, values_ and distances_, which AddKey grows inside the scene's memory block. Build starts
 * from Clear and clears again on failure, so a failed build leaves an empty profile. The
 * destructor returns both arrays to the block.
 */
#include "tools/SplineProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneList.h"
#include "scene/SceneSpline.h"
#include "tools/SplineSampling.h"

namespace {

// The first class value above g decides: below classes[0] it is classes[0], otherwise the midpoint
// with the value before, and past the end it is the last value. With classes {0, 2, 4}, g = 1
// gives (2 + 0) / 2 = 1, g = -1 gives 0, and g = 5 gives 4. A NaN g is above nothing, so it gets
// the last value.
float Classify(float g, const float* classes, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    if (classes[j] > g) return j == 0 ? classes[0] : (classes[j] + classes[j - 1]) * 0.5f;
  }
  return classes[count - 1];
}

// Ascending, values that are not numbers last (a class table could hold one).
bool Before(float a, float b) {
  // A NaN b sorts after every number, and two NaNs compare as equal, so std::sort gets a strict
  // weak order.
  if (std::isnan(b)) return !std::isnan(a);
  if (std::isnan(a)) return false;
  return a < b;
}

// Resampled values of one profile at most (a length read from a file could
// ask for any number).
constexpr int32_t kMaxValues = 1 << 22;

}  // namespace

SplineProfile::~SplineProfile() {
  SceneFree(block_, values_);
  SceneFree(block_, distances_);
}

bool SplineProfile::AddKey(float distance, float value) {
  if (keyCount_ == capacity_) {
    // Stops keyCount_ + 1 from overflowing when the capacity is asked to grow.
    if (keyCount_ == INT32_MAX) return false;
    const int32_t grown = SceneGrownCapacity(capacity_, keyCount_ + 1);
    // Both new arrays are allocated before the old ones are released, so a failed allocation
    // leaves the existing keys intact.
    float* values = static_cast<float*>(SceneAllocArray(block_, static_cast<size_t>(grown), sizeof(float)));
    float* distances = static_cast<float*>(SceneAllocArray(block_, static_cast<size_t>(grown), sizeof(float)));
    if (!values || !distances) {
      SceneFree(block_, values);
      SceneFree(block_, distances);
      return false;
    }
    if (keyCount_) {
      std::memcpy(values, values_, static_cast<size_t>(keyCount_) * sizeof(float));
      std::memcpy(distances, distances_, static_cast<size_t>(keyCount_) * sizeof(float));
    }
    SceneFree(block_, values_);
    SceneFree(block_, distances_);
    values_ = values;
    distances_ = distances;
    capacity_ = grown;
  }
  values_[keyCount_] = value;
  distances_[keyCount_] = keyCount_ == 0 ? 0.0f : distance;
  ++keyCount_;
  return true;
}

bool SplineProfile::Build(const SceneSpline& spline, int32_t smoothing, const float* classes, int32_t classCount) {
  // Clear only resets the count, so arrays from an earlier build are reused.
  Clear();
  const int32_t n = spline.pointCount;
  const float length = spline.length;
  // Writing !(length > 0) also rejects a NaN length.
  if (n <= 0 || !(length > 0.0f) || !classes || classCount <= 0 || smoothing < 0) {
    Log("SplineProfile: no profile of %d samples, length %g, %d classes, smoothing %d\n", n,
        static_cast<double>(length), classCount, smoothing);
    return false;
  }
  std::vector<float> classOf(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) classOf[i] = Classify(SplineGradientAt(spline, i), classes, classCount);

  // One value per 100 length units (at least one), each the median class of
  // a window of samples (at least one) around its place.
  const double perHundred = static_cast<double>(length) / 100.0;
  // A length of 250 gives 2.5, so d = 2; a length of 50 gives d = 1.
  const int32_t d = perHundred < 1.0 ? 1 : perHundred > kMaxValues ? kMaxValues : static_cast<int32_t>(perHundred);
  // With n = 1000 and smoothing 4, w = 200 samples.
  const int32_t w = std::max(1, n / (smoothing + 1));
  std::vector<float> resampled(static_cast<size_t>(d));
  std::vector<float> window;
  for (int32_t k = 0; k < d; ++k) {
    // The window is centred on sample n·k/d, computed in 64 bits because n·k can pass INT32_MAX.
    // With n = 1000, d = 10 and w = 200, k = 0 gives start -100, which is cut to samples 0..99; k
    // = 9 gives samples 800..999.
    int64_t start = int64_t{n} * k / d - w / 2;
    int64_t count = w;
    if (start < 0) {
      count += start;
      start = 0;
    }
    if (start + count > n) count = n - start;
    if (count < 1) count = 1;
    window.assign(classOf.begin() + start, classOf.begin() + start + count);
    std::sort(window.begin(), window.end(), Before);
    // For an even count this takes the upper of the two middle values, for example index 2 of 4.
    resampled[k] = window[window.size() / 2];
  }

  // Runs longer than g5 values become keys.
  const int32_t g5 = (d / (smoothing + 1)) / 5;
  bool ok = true;
  int32_t h = 0;
  // h marks the start of the current run. A run too short to keep is dropped, but h still moves to
  // the new value.
  for (int32_t k = 1; k < d; ++k) {
    if (resampled[k] == resampled[h]) continue;
    // The ok && form stops adding keys after the first failure.
    if (k - h > g5) ok = ok && AddKey(length * static_cast<float>(h) / static_cast<float>(d), resampled[h]);
    h = k;
  }
  // The final run, d - h values long, is keyed when d - h - 1 exceeds g5.
  if (d - h - 1 > g5) ok = ok && AddKey(length * static_cast<float>(h) / static_cast<float>(d), resampled[h]);
  // If no run was keyed, this end key is the first key, and AddKey stores its distance as 0.
  ok = ok && AddKey(length, resampled[h]);
  if (!ok) {
    Log("SplineProfile: out of memory\n");
    Clear();
  }
  return ok;
}
