#include "app/DeviceInitFlags.h"

#include "core/Log.h"
#include "database/Database.h"

namespace {

bool SetFlagAndSave(Database* database, const char* path, int32_t value) {
  if (database == nullptr) return false;
  database->SetIntData(path, 0, 0, value);
  // In place but perhaps not on the disk yet counts as saved (the
  // database's log line says so).
  bool inPlace = false;
  if (database->Save(kLocalSettingsSaveFile, 1, &inPlace) || inPlace) return true;
  Log("Local settings: %s = %d could not be saved to \"%s\"\n", path, value, kLocalSettingsSaveFile);
  return false;
}

}  // namespace

bool SetSoundDeviceInit(Database* database, int32_t value) {
  return SetFlagAndSave(database, "Options.bInit_SoundDevice", value);
}

bool SetGraphicDeviceInit(Database* database, int32_t value) {
  return SetFlagAndSave(database, "Options.bInit_GraphicDevice", value);
}
