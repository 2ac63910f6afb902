#pragma once
// The classic C-runtime linear congruential generator, kept on purpose so that
// seeded games reproduce: s = s * 214013 + 2531011, draw = (s >> 16) & 0x7FFF.
#include <cstdint>

namespace platform {

class CrtRandom {
public:
  explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  uint32_t State() const { return state_; }

private:
  uint32_t state_;
};

constexpr int kCrtRandMax = 0x7FFF;

// The one process-wide generator behind the scripts' rand and the simulation.
int CrtRand();
void CrtSrand(uint32_t seed);
CrtRandom& ProcessRandom();
// A separate generator for visual-only effects, so they cannot change a result.
CrtRandom& VisualRandom();

}  // namespace platform
