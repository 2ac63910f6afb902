/*
 * Adds to the total in unsigned arithmetic, so overflow wraps around.
 */
#include "core/ProgressBar.h"

void ProgressBar::Step(int32_t n) {
  total_ = static_cast<int32_t>(static_cast<uint32_t>(total_) + static_cast<uint32_t>(n));
  if (hook_) hook_(context_, controlId_, total_);
}
