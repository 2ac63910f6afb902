#pragma once
// The two device flags of the local settings, "Options.bInit_SoundDevice"
// and "Options.bInit_GraphicDevice": 0 while the game runs (so a crash
// leaves them 0 and the next start shows the setup dialog), 1 after a clean
// exit or a setup confirmed with OK. Each write goes to the first row of
// Options and saves the whole database, compressed, to "Database/local.bdb"
// (the file names are matched ignoring case: it is the settings file
// "Database/Local.bdb").
#include <cstddef>
#include <cstdint>

class Database;

constexpr const char* kLocalSettingsFile = "Database/Local.bdb";
constexpr const char* kLocalSettingsSaveFile = "Database/local.bdb";
// The most bytes the local settings may hold (read or inflated): a few
// tables of devices, modes and captions, some tens of KiB.
constexpr size_t kMostLocalSettingsBytes = size_t{4} << 20;

// Each returns false (logged) when the save failed.
bool SetSoundDeviceInit(Database* database, int32_t value);
bool SetGraphicDeviceInit(Database* database, int32_t value);
