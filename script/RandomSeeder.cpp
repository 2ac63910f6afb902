/*
 * Seeds the runtime generator with the given seed, or the time when 0.
 */
#include "script/RandomSeeder.h"

#include <ctime>

#include "platform/CrtRandom.h"

RandomSeeder::RandomSeeder(uint32_t seed)
    : seed_(seed != 0 ? seed : static_cast<uint32_t>(std::time(nullptr))) {
  platform::CrtSrand(seed_);
}
