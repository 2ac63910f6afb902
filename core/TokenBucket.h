#pragma once
// A token bucket: an allowance of Capacity() tokens that a user spends one
// at a time and that grows back by one every refill interval, never past
// the capacity. The refill clock starts when a full bucket gives its first
// token (time spent full earns nothing), and a refill moves the clock by
// whole intervals only, so the part of an interval that has passed is kept
// towards the next token. A long rest therefore gives back exactly the
// capacity, and a steady user gets no more than one token an interval.
//
// Times are the engine's milliseconds (an unsigned 32-bit count that wraps:
// differences are taken unsigned).
#include <cstdint>

class TokenBucket {
public:
  // refillMs 0: the tokens spent never come back by themselves.
  TokenBucket(uint32_t capacity, uint32_t refillMs, uint32_t now = 0);

  // Spends one token at the time now; false (and nothing spent) when none
  // is left.
  bool Take(uint32_t now);
  // A spent token comes back at once (never past the capacity).
  void GiveBack(uint32_t now);
  // The tokens there are at the time now.
  uint32_t Left(uint32_t now);
  // When the refill clock last moved (a full bucket's: when it last became
  // full or was made).
  uint32_t Since() const { return since_; }
  uint32_t Capacity() const { return capacity_; }

private:
  void Refill(uint32_t now);

  uint32_t capacity_;
  uint32_t refillMs_;
  uint32_t left_;
  uint32_t since_;
};
