#include "race/RaceTypes.h"

namespace {

// length, half width, base energy, distance energy factor, opening distance,
// pace limits, energy cost factor, top speed factors (computer, player).
constexpr RaceTypeConstants kConstants[4] = {
    {1.2f, 0.35f, 550000, 173.07692f, 35.0f, 11.0f, 30.0f, 1.0f, 19.5f, 19.0f},
    {1.2f, 0.35f, 540000, 166.66667f, 35.0f, 11.0f, 30.0f, 1.27f, 19.5f, 19.0f},
    {1.2f, 0.35f, 168000, 158.82353f, 35.0f, 8.0f, 30.0f, 1.25f, 16.6f, 16.1f},
    {1.6f, 0.88f, 210000, 125.0f, 70.0f, 8.0f, 30.0f, 1.1f, 16.6f, 16.1f},
};

}  // namespace

const RaceTypeConstants& GetRaceTypeConstants(int32_t type) {
  if (type < kRaceGallop || type > kRaceTrotHarness) return kConstants[0];
  return kConstants[type - 1];
}
