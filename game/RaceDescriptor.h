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
  // Display settings of the race view, copied in by the application from the
  // local settings (ConfigVideo) before a race is shown: two views when not
  // 0, the texture depth (16 or 32) and filter, the far clip distance, the
  // detail levels of horse and world textures, shadows, world and horses.
  int32_t viewSetting = 0;
  int32_t textureDepth = 0;
  int32_t textureFilter = 0;
  float farClip = 0.0f;
  int32_t horseTextureDetail = 0;
  int32_t worldTextureDetail = 0;
  int32_t shadowDetail = 0;
  int32_t worldDetail = 0;
  int32_t horseDetail = 0;
  // The race's weather (0 dry to 1 stormy), written by the race view.
  float weather = 0.0f;
};
