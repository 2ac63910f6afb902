#pragma once
// A horse's market value: a price band of "Prix_Cheval" chosen by breed, age
// and class (potential or race level), a position in the band from its
// physical characteristics, and a quality score from its mental values,
// record, condition and gains, with a little chance (mares a little dearer).
#include <cstdint>

class ZDServer;

// The value class of a horse whose power, endurance and acceleration average
// mean and whose race level is level: 1 + the whole 12s above 30 (at most 5),
// raised to the race level.
int32_t HorseValueClass(float mean, int32_t level);

// The horse's value, a multiple of 10; 0 for a horse of age 0. Draws one
// random number (none for age 0).
int32_t HorseValue(ZDServer& server, int32_t horse);
