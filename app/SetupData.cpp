// The setup's state: opening the settings, the choices and the accessors of
// the dialog's lists. The enumeration itself is in SetupDataEnumerate.cpp.
#include "app/SetupData.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/DeviceInitFlags.h"
#include "app/SetupLanguage.h"
#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "render/DeviceRecords.h"
#include "render/MultiApiGraphic.h"
#include "sound/SoundDeviceInfo.h"

namespace {

constexpr const char* kSetupDatabaseName = "Local Data";
constexpr const char* kSetupBlockName = "Setup Memory Block";
// The column name of a language's texts is built in a buffer of this size.
constexpr size_t kLanguageColumnSize = 128;

// The tables the setup reads and rewrites; a settings file without one of
// them is left alone.
constexpr const char* kRequiredTables[] = {"Options", "VideoDevice", "VideoMode", "SoundDevice",
                                           "Language", "NetConnection", "ConfigVideo"};

}  // namespace

// There are ten selectable video modes, each a distinct bit, and SetupModeLabel maps each bit back
// to its text. Any other value gives nullptr.
const int32_t kSetupModeBits[kSetupModeCount] = {1, 2, 4, 8, 16, 32, 64, 128, 1024, 2048};

const char* SetupModeLabel(int32_t bit) {
  switch (bit) {
    case 1: return "640x480 - 16 Bits";
    case 2: return "640x480 - 32 Bits";
    case 4: return "800x600 - 16 Bits";
    case 8: return "800x600 - 32 Bits";
    case 16: return "1024x768 - 16 Bits";
    case 32: return "1024x768 - 32 Bits";
    case 64: return "1280x960 - 16 Bits";
    case 128: return "1280x960 - 32 Bits";
    case 1024: return "1600x1200 - 16 Bits";
    case 2048: return "1600x1200 - 32 Bits";
    default: return nullptr;
  }
}

// A null settingsFile falls back to kLocalSettingsSaveFile. On any failure below, loaded_ stays
// false, so Save refuses to write and the file on disk is left as it was.
SetupData::SetupData(const SetupEnvironment& environment, int32_t forced, void* instance, void* previousInstance,
                     const char* settingsFile)
    : block_(MEMBLOCK_MANAGED, kBlockSize, kSetupBlockName),
      dxVersion_(environment.dxVersion),
      forced_(forced),
      instance_(instance),
      previousInstance_(previousInstance),
      databases_(std::make_unique<DatabaseManager>(nullptr)),
      environment_(environment),
      settingsFile_(settingsFile != nullptr ? settingsFile : kLocalSettingsSaveFile) {
  databaseHandle_ = databases_->CreateDatabase(kSetupDatabaseName);
  database_ = databases_->AsDatabase(databaseHandle_);
  if (database_ == nullptr) {
    Log("Setup: no database for the local settings\n");
    return;
  }
  // The load is capped at kMostLocalSettingsBytes.
  if (!database_->Load(settingsFile_, kMostLocalSettingsBytes)) {
    Log("Setup: the local settings \"%s\" did not load; the setup leaves them as they are\n", settingsFile_);
    return;
  }
  // The joins are built only once every table they name is known to exist.
  loaded_ = CheckTables();
  if (loaded_) BuildJoins();
}

SetupData::~SetupData() {
  // The device records live in block_. The destructor body runs before any member is destroyed, so
  // they are freed while block_ still exists, before the enumeration objects and the database go.
  FreeDeviceRecords();
  enumRenderer_.reset();
  enumSound_.reset();
  databases_.reset();
}

bool SetupData::CheckTables() {
  for (const char* name : kRequiredTables) {
    if (database_->GetTableByName(name) == nullptr) {
      Log("Setup: the local settings \"%s\" have no table %s; the setup leaves them as they are\n", settingsFile_,
          name);
      return false;
    }
  }
  // Every opt* join reads and writes the Options row at index 0, so that row must exist.
  if (database_->GetTableByName("Options")->GetNumRows() < 1) {
    Log("Setup: the local settings \"%s\" have no Options row; the setup leaves them as they are\n", settingsFile_);
    return false;
  }
  videoDevices_ = database_->GetTableByName("VideoDevice");
  videoModes_ = database_->GetTableByName("VideoMode");
  soundDevices_ = database_->GetTableByName("SoundDevice");
  languageTable_ = database_->GetTableByName("Language");
  connections_ = database_->GetTableByName("NetConnection");
  return true;
}

void SetupData::BuildJoins() {
  Database* d = database_;
  optVideoMode_ = Join(d, "Options.fkIDVideoMode");
  optSoundDevice_ = Join(d, "Options.fkIDSoundDevice");
  optLanguage_ = Join(d, "Options.fkIDLanguage");
  optConnection_ = Join(d, "Options.fkIDNetConnection");
  optSoundInit_ = Join(d, "Options.bInit_SoundDevice");
  optGraphicInit_ = Join(d, "Options.bInit_GraphicDevice");
  optModeValue_ = Join(d, "Options.fkIDVideoMode.VideoMode.Value");
  optVideoDeviceId_ = Join(d, "Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.VideoDevice_ID");
  deviceId_ = Join(d, "VideoDevice.VideoDevice_ID");
  deviceName_ = Join(d, "VideoDevice.Name");
  deviceInfo_ = Join(d, "VideoDevice.Info");
  deviceIndex_ = Join(d, "VideoDevice.Index");
  deviceSurface_ = Join(d, "VideoDevice.SurfaceFormat");
  modeDevice_ = Join(d, "VideoMode.fkIDVideoDevice");
  modeValue_ = Join(d, "VideoMode.Value");
  modeWidth_ = Join(d, "VideoMode.Width");
  modeHeight_ = Join(d, "VideoMode.Height");
  modeDepth_ = Join(d, "VideoMode.ColorDepth");
  modeIndex_ = Join(d, "VideoMode.Index");
  soundId_ = Join(d, "SoundDevice.SoundDevice_ID");
  soundName_ = Join(d, "SoundDevice.Name");
  soundIndex_ = Join(d, "SoundDevice.Index");
  // A GUID is stored as four columns, GUID1 to GUID4. The longest path built here fits in 96
  // bytes.
  for (int32_t i = 0; i < 4; ++i) {
    char path[96];
    std::snprintf(path, sizeof path, "Options.fkIDSoundDevice.SoundDevice.GUID%d", i + 1);
    optSoundGuid_[i] = Join(d, path);
    std::snprintf(path, sizeof path, "VideoDevice.GUID%d", i + 1);
    deviceGuid_[i] = Join(d, path);
    std::snprintf(path, sizeof path, "SoundDevice.GUID%d", i + 1);
    soundGuid_[i] = Join(d, path);
  }
  languageSetupName_ = Join(d, "Language.SetupName");
  languageName_ = Join(d, "Language.Name");
  connectionId_ = Join(d, "NetConnection.IDconnection");
  connectionName_ = Join(d, "NetConnection.Name");
  configTexDepth_ = Join(d, "ConfigVideo.TexDepth");
  configTexFilter_ = Join(d, "ConfigVideo.TexFilter");
  configShadow_ = Join(d, "ConfigVideo.LOD_Shadow");
}

void SetupData::FreeDeviceRecords() {
  // Each record was constructed in block_'s memory, so its destructor is called by hand before the
  // memory goes back. Resetting the pointers and the count lets a second call free nothing more.
  for (int32_t i = 0; i < videoCount_; ++i) {
    if (descriptions_ != nullptr && descriptions_[i] != nullptr) {
      descriptions_[i]->~DeviceInfo();
      block_.Free(descriptions_[i]);
    }
    if (capabilities_ != nullptr && capabilities_[i] != nullptr) {
      capabilities_[i]->~DeviceCaps();
      block_.Free(capabilities_[i]);
    }
  }
  block_.Free(descriptions_);
  block_.Free(capabilities_);
  descriptions_ = nullptr;
  capabilities_ = nullptr;
  videoCount_ = 0;
}

int32_t SetupData::RowKey(TableBase* table, int32_t row) const {
  // A missing table gives key 0.
  return table != nullptr ? table->RowToKey(row) : 0;
}

bool SetupData::Save() {
  if (!loaded_) return false;
  // A file put in place whose folder could not be synced is saved (the
  // database's log line says it may not be on the disk yet).
  bool inPlace = false;
  // When Save fails but the file was put in place, inPlace counts as a successful save.
  if (database_->Save(settingsFile_, 0, &inPlace) || inPlace) return true;
  Log("Setup: the local settings could not be saved to \"%s\"\n", settingsFile_);
  return false;
}

void SetupData::SelectVideoDevice(int32_t index) {
  // Choosing the current device again does not reapply its defaults, so ConfigVideo values are not
  // overwritten by a repeated choice.
  if (index == currentDevice_) return;
  currentDevice_ = index;
  ApplyDeviceDefaults(index);
}

void SetupData::SelectMode(int32_t entry) {
  if (entry == currentMode_) return;
  // This only records the choice. StoreMode is what writes it into Options.
  currentMode_ = entry;
}

void SetupData::SelectSoundDevice(int32_t index) {
  if (index == currentSound_) return;
  currentSound_ = index;
}

bool SetupData::SelectLanguage(int32_t entry) {
  if (entry == currentLanguage_ || entry < 0 || entry >= languageCount_) return false;
  currentLanguage_ = entry;
  // Unlike the other choices, the language is written into Options right away, as its 1-based key.
  optLanguage_.SetInt(0, ROW_INDEX, languages_[entry].key);
  return true;
}

void SetupData::SelectConnection(int32_t row) {
  if (row == currentConnection_) return;
  currentConnection_ = row;
  // Options keeps the row's IDconnection value, not the row number.
  optConnection_.SetInt(0, ROW_INDEX, connectionId_.GetInt(row, ROW_INDEX));
}

void SetupData::ApplyDeviceDefaults(int32_t device) {
  const DeviceCaps* caps = GetDeviceCaps(device);
  if (caps == nullptr) return;
  constexpr int32_t kArgb8888 = 0x1;
  // The settings come from the device's capabilities. Anisotropic filtering gives filter 3, a
  // linear mip filter gives 2, and anything else gives 1. A device with a linear mip filter and no
  // 16-bit render target gets filter 2 and shadow 1.
  const int32_t texDepth = (caps->textureFormats & kArgb8888) != 0 ? 32 : 16;
  const int32_t texFilter = (caps->textureFeatures & kFeatureAnisotropicFilter) != 0 ? 3
                            : (caps->textureFeatures & kFeatureLinearMipFilter) != 0 ? 2
                                                                                     : 1;
  const int32_t shadow = caps->renderTarget16 != 0 ? 3 : 1;
  // The automatic configuration (5) and the one after it.
  for (int32_t key : {5, 6}) {
    configTexDepth_.SetInt(key, ROW_KEY, texDepth);
    configTexFilter_.SetInt(key, ROW_KEY, texFilter);
    configShadow_.SetInt(key, ROW_KEY, shadow);
  }
}

void SetupData::ChooseLanguage() {
  const int32_t rows = languageTable_->GetNumRows();
  if (rows > kMaxLanguages) {
    Log("Setup: the settings list %d languages; the setup offers the first %d\n", rows, kMaxLanguages);
  }
  // Only the first kMaxLanguages rows are offered, matching the size of languages_.
  languageCount_ = rows < kMaxLanguages ? rows : kMaxLanguages;
  const int32_t stored = optLanguage_.GetInt(0, ROW_INDEX);
  const int32_t byUser = LanguageRowOfId(environment_.userLanguage ? environment_.userLanguage() : 0);
  // The stored value is a 1-based key (key = row + 1), so 0 means no choice and a stored 3 means
  // row 2.
  currentLanguage_ = stored != 0 ? stored - 1 : byUser;
  // A stored language the list does not have counts as no choice; a row the
  // list does not have gives the first language.
  if (currentLanguage_ < 0 || currentLanguage_ >= languageCount_) currentLanguage_ = byUser;
  // When even the user's language is not in the list, the first row is used. With an empty list
  // the result is -1.
  if (currentLanguage_ < 0 || currentLanguage_ >= languageCount_) currentLanguage_ = languageCount_ > 0 ? 0 : -1;
  for (int32_t i = 0; i < languageCount_; ++i) {
    languages_[i].key = i + 1;
    // The %s format truncates a setup name that is longer than the name buffer.
    std::snprintf(languages_[i].name, sizeof languages_[i].name, "%s", languageSetupName_.GetString(i, ROW_INDEX));
  }
  // The chosen key is written back, so Options holds a listed key even when the choice came from
  // the user's language.
  if (currentLanguage_ >= 0) optLanguage_.SetInt(0, ROW_INDEX, languages_[currentLanguage_].key);
}

void SetupData::ReplaceEnumerationRenderer() {
  enumRenderer_.reset();
  if (environment_.makeRenderer) enumRenderer_ = environment_.makeRenderer();
}

// An entry outside the list gives key 0 through GetModeKey, and that 0 is what gets stored.
void SetupData::StoreMode(int32_t entry) { optVideoMode_.SetInt(0, ROW_INDEX, GetModeKey(entry)); }

void SetupData::StoreLanguage(int32_t entry) {
  if (entry >= 0 && entry < languageCount_) optLanguage_.SetInt(0, ROW_INDEX, languages_[entry].key);
}

void SetupData::StoreSoundDevice(int32_t index) {
  // A negative index stores 0 in place of a device id.
  optSoundDevice_.SetInt(0, ROW_INDEX, index >= 0 ? soundId_.GetInt(index, ROW_INDEX) : 0);
}

const char* SetupData::GetDeviceName(int32_t i) const {
  if (i < 0 || i >= videoCount_ || descriptions_[i] == nullptr) return nullptr;
  return descriptions_[i]->description;
}

const char* SetupData::GetDeviceInfo(int32_t i) const {
  if (i < 0 || i >= videoCount_ || descriptions_[i] == nullptr) return nullptr;
  return descriptions_[i]->deviceName;
}

int32_t SetupData::IsDeviceUsable(int32_t i) const {
  if (i < 0 || i >= videoCount_ || descriptions_[i] == nullptr) return 0;
  return descriptions_[i]->displayModes != 0 ? 1 : 0;
}

const DeviceCaps* SetupData::GetDeviceCaps(int32_t i) const {
  // The capabilities array may not be built yet, and any one slot of it may be null.
  if (i < 0 || i >= videoCount_ || capabilities_ == nullptr) return nullptr;
  return capabilities_[i];
}

const char* SetupData::GetSoundDevice(int32_t i) const {
  if (i < 0 || i >= soundCount_ || !enumSound_) return nullptr;
  const SoundDeviceInfo* info = enumSound_->Device(i);
  return info != nullptr ? info->description : nullptr;
}

const char* SetupData::GetModeName(int32_t i) const { return i >= 0 && i < modeCount_ ? modes_[i].label : nullptr; }

int32_t SetupData::GetModeKey(int32_t i) const { return i >= 0 && i < modeCount_ ? modes_[i].key : 0; }

int32_t SetupData::GetModeBit(int32_t i) const { return i >= 0 && i < modeCount_ ? modes_[i].bit : 0; }

const char* SetupData::GetLanguageName(int32_t i) const {
  return i >= 0 && i < languageCount_ ? languages_[i].name : nullptr;
}

int32_t SetupData::GetLanguageKey(int32_t i) const {
  return i >= 0 && i < languageCount_ ? languages_[i].key : 0;
}

const char* SetupData::GetConnectionName(int32_t row) {
  if (row < 0 || row >= connectionCount_) return nullptr;
  return connectionName_.GetString(row, ROW_INDEX);
}

const char* SetupData::LanguageText(int32_t entry, int32_t textKey) {
  if (!loaded_ || entry < 0 || entry >= languageCount_) return "";
  char column[kLanguageColumnSize];
  // The column name is "Local_Strings." followed by the language's Name. A name too long for the
  // buffer gives "".
  const int n = std::snprintf(column, sizeof column, "Local_Strings.%s", languageName_.GetString(entry, ROW_INDEX));
  if (n < 0 || static_cast<size_t>(n) >= sizeof column) return "";
  // The text is looked up by key (ROW_KEY). Any miss returns "" rather than nullptr, so callers
  // can use the result directly.
  const char* text = database_->GetStringData(column, ROW_KEY, textKey);
  return text != nullptr ? text : "";
}
