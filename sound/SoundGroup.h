#pragma once
// A named set of sound categories ("SND_HORSE", "SND_RAIN") that an emitter
// plays from.
#include <cstdint>

class MemoryBlock;
class SoundCategory;
struct SoundPlayRequest;

class SoundGroup {
public:
  static constexpr int32_t kDescriptionSize = 128;

  explicit SoundGroup(MemoryBlock* block) : block_(block) {}
  ~SoundGroup();
  SoundGroup(const SoundGroup&) = delete;
  SoundGroup& operator=(const SoundGroup&) = delete;

  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  void SetDescription(const char* text);
  const char* Description() const { return description_; }
  // n empty places (once; n >= 0).
  void ReserveCategories(int32_t n);
  void SetCategory(int32_t i, SoundCategory* category);
  SoundCategory* GetCategory(int32_t i) const;
  int32_t CategoryCount() const { return count_; }
  // Index of the first category whose description is name (exactly), -1.
  int32_t FindCategory(const char* name) const;
  // The pick of the request's category; false when there is none.
  bool PickSound(SoundPlayRequest* request) const;

private:
  int32_t id_ = 0;
  char description_[kDescriptionSize] = {};
  int32_t count_ = 0;
  SoundCategory** categories_ = nullptr;
  MemoryBlock* block_;
};
