#pragma once
// A kind of sound in the race scene ("cheval trot", "pas lent"): samples
// with cumulative pick weights, the mean silence between two plays and a
// loop mark. A looping category plays its first sound without end.
#include <cstdint>

class MemoryBlock;
class WorldSound;
struct SoundPlayRequest;

class SoundCategory {
public:
  static constexpr int32_t kDescriptionSize = 256;

  explicit SoundCategory(MemoryBlock* block) : block_(block) {}
  ~SoundCategory();
  SoundCategory(const SoundCategory&) = delete;
  SoundCategory& operator=(const SoundCategory&) = delete;

  // A null text is ignored; longer texts are cut.
  void SetDescription(const char* text);
  const char* Description() const { return description_; }
  // For n > 0: n empty places (once).
  void ReserveSounds(int32_t n);
  void SetSound(int32_t i, WorldSound* sound);
  WorldSound* GetSound(int32_t i) const;
  int32_t SoundCount() const { return count_; }
  // Negative silences are ignored.
  void SetSilence(float seconds) {
    if (seconds >= 0.0f) silence_ = seconds;
  }
  float Silence() const { return silence_; }
  void SetLoop(int32_t loop) { loop_ = loop; }
  int32_t Loop() const { return loop_; }

  // The sound whose cumulative weight first reaches r (the last sound when
  // rounding leaves every weight below r), -1 without sounds.
  int32_t ChooseSound(float r) const;
  // Fills the request with a sound of the category and the delay before the
  // next play (0.5 to 1.5 times the silence). False, with the request left
  // as it was, when the category has no sound to give.
  bool PickSound(SoundPlayRequest* request) const;

private:
  int32_t count_ = 0;
  WorldSound** sounds_ = nullptr;
  MemoryBlock* block_;
  float silence_ = 0.0f;
  char description_[kDescriptionSize] = {};
  int32_t loop_ = 0;
};
