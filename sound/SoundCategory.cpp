/*
 * Stores a category's samples in a pointer array taken from the memory block and picks one of them
 * per play. ChooseSound compares a draw with the cumulative weights, and PickSound turns the
 * choice into a play request with a randomized delay. ReserveSounds must run before SetSound,
 * which ignores indices outside the reserved range.
 */
#include "sound/SoundCategory.h"

#include <cstring>

#include "core/BlockMemory.h"
#include "platform/CrtRandom.h"
#include "sound/SoundPlayRequest.h"
#include "sound/WorldSound.h"

namespace {

// A draw in [0, 1] from the generator of visual effects, so that sounds
// never move the race's own random numbers.
float Draw() { return static_cast<float>(platform::VisualRandom().Next()) * (1.0f / 32767.0f); }

}  // namespace

// Only the pointer array is freed here; the WorldSound objects it points to are left alone.
SoundCategory::~SoundCategory() { FreeFrom(block_, sounds_); }

void SoundCategory::SetDescription(const char* text) {
  if (!text) return;
  std::strncpy(description_, text, kDescriptionSize - 1);
  description_[kDescriptionSize - 1] = '\0';
}

void SoundCategory::ReserveSounds(int32_t n) {
  // A second call, or n <= 0, keeps the current array; if allocation fails count_ stays 0, so
  // every accessor then reports no sounds.
  if (n <= 0 || sounds_) return;
  sounds_ = static_cast<WorldSound**>(AllocFrom(block_, sizeof(WorldSound*) * static_cast<size_t>(n)));
  if (!sounds_) return;
  for (int32_t i = 0; i < n; ++i) sounds_[i] = nullptr;
  count_ = n;
}

void SoundCategory::SetSound(int32_t i, WorldSound* sound) {
  if (sounds_ && i >= 0 && i < count_ && sound) sounds_[i] = sound;
}

WorldSound* SoundCategory::GetSound(int32_t i) const {
  return sounds_ && i >= 0 && i < count_ ? sounds_[i] : nullptr;
}

int32_t SoundCategory::ChooseSound(float r) const {
  int32_t last = -1;
  for (int32_t i = 0; sounds_ && i < count_; ++i) {
    if (!sounds_[i]) continue;
    // Example: weights 0.2, 0.7 and 1.0 with r = 0.5 give index 1; null places are skipped.
    if (sounds_[i]->Weight() >= r) return i;
    last = i;
  }
  return last;
}

bool SoundCategory::PickSound(SoundPlayRequest* request) const {
  if (!sounds_ || !request) return false;
  int32_t chosen;
  if (loop_) {
    // Without a first sound, ChooseSound(0) takes the first present sound whose weight is not
    // negative.
    chosen = sounds_[0] ? 0 : ChooseSound(0.0f);
  } else {
    chosen = ChooseSound(Draw());
  }
  if (chosen < 0) return false;
  request->loop = loop_ ? 1 : 0;
  request->chosen = chosen;
  request->soundCount = count_;
  request->sample = sounds_[chosen]->Sample();
  // With a draw in [0, 1] the factor runs from 0.5 to 1.5; a silence of 4 and a draw of 0.25 give
  // 4 x 0.75 = 3 seconds.
  request->delay = silence_ * (Draw() - 0.5f + 1.0f);
  return true;
}
