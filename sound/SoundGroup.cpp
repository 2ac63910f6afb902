/*
 * Holds a group's categories in a pointer array from the memory block and passes a play request to
 * the category that the request names. Categories are found by index or by exact description. The
 * group frees only its array, not the categories themselves.
 */
#include "sound/SoundGroup.h"

#include <cstring>

#include "core/BlockMemory.h"
#include "sound/SoundCategory.h"
#include "sound/SoundPlayRequest.h"

SoundGroup::~SoundGroup() { FreeFrom(block_, categories_); }

void SoundGroup::SetDescription(const char* text) {
  if (!text) return;
  std::strncpy(description_, text, kDescriptionSize - 1);
  description_[kDescriptionSize - 1] = '\0';
}

void SoundGroup::ReserveCategories(int32_t n) {
  // Reserving happens once: an existing array or count stops the call from replacing it.
  if (n < 0 || categories_ || count_) return;
  if (n == 0) return;
  categories_ = static_cast<SoundCategory**>(AllocFrom(block_, sizeof(SoundCategory*) * static_cast<size_t>(n)));
  if (!categories_) return;
  for (int32_t i = 0; i < n; ++i) categories_[i] = nullptr;
  count_ = n;
}

void SoundGroup::SetCategory(int32_t i, SoundCategory* category) {
  if (categories_ && i >= 0 && i < count_) categories_[i] = category;
}

SoundCategory* SoundGroup::GetCategory(int32_t i) const {
  return categories_ && i >= 0 && i < count_ ? categories_[i] : nullptr;
}

int32_t SoundGroup::FindCategory(const char* name) const {
  if (!name) return -1;
  // count_ becomes nonzero only after the array is allocated, so categories_ needs no null check
  // here.
  for (int32_t i = 0; i < count_; ++i)
    if (categories_[i] && std::strcmp(categories_[i]->Description(), name) == 0) return i;
  return -1;
}

bool SoundGroup::PickSound(SoundPlayRequest* request) const {
  if (!request) return false;
  // For a request->category out of range, GetCategory returns null and the pick fails.
  SoundCategory* category = GetCategory(request->category);
  return category && category->PickSound(request);
}
