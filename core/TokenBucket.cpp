#include "core/TokenBucket.h"

TokenBucket::TokenBucket(uint32_t capacity, uint32_t refillMs, uint32_t now)
    : capacity_(capacity), refillMs_(refillMs), left_(capacity), since_(now) {}

void TokenBucket::Refill(uint32_t now) {
  if (left_ >= capacity_ || refillMs_ == 0) return;
  const uint32_t back = (now - since_) / refillMs_;
  if (back == 0) return;
  if (back >= capacity_ - left_) {
    left_ = capacity_;
    since_ = now;
  } else {
    left_ += back;
    // Whole intervals only: the part of one that has passed counts on.
    since_ += back * refillMs_;
  }
}

bool TokenBucket::Take(uint32_t now) {
  Refill(now);
  if (left_ == 0) return false;
  // The refill counts from the first token a full bucket gives.
  if (left_ == capacity_) since_ = now;
  --left_;
  return true;
}

void TokenBucket::GiveBack(uint32_t now) {
  Refill(now);
  if (left_ < capacity_) ++left_;
  if (left_ == capacity_) since_ = now;
}

uint32_t TokenBucket::Left(uint32_t now) {
  Refill(now);
  return left_;
}
