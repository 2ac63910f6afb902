#pragma once
// Seeds the one process-wide random generator (the scripts' "rand", the
// management simulation and the race simulations share it). The application
// makes one during start-up and hands it on to the game server, which hands
// it to each race simulation.
#include <cstdint>

class RandomSeeder {
public:
  // Sets the generator's state to seed, or to the current time in seconds
  // when seed is 0.
  explicit RandomSeeder(uint32_t seed = 0);

  // The state the generator was given.
  uint32_t Seed() const { return seed_; }

private:
  uint32_t seed_;
};
