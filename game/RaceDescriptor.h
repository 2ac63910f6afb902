#pragma once
// The record the game server fills before each race and hands to the race
// simulation: the database manager in use and the number of entries of the
// current race. The race world keeps whatever else it needs of a race in its
// own objects.
#include <cstdint>

class DatabaseManager;

struct RaceDescriptor {
  DatabaseManager* databases = nullptr;
  uint8_t entryCount = 1;
  // Written by the race world: 1 for a race in harness, and the race type.
  int32_t sulky = 0;
  int32_t raceType = 0;
};
