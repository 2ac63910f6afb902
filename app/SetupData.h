#pragma once
// The setup's state and its work on the local settings: it opens the
// settings file in a database of its own ("Local Data"), rebuilds the tables
// of the display adapters (VideoDevice), of their screen modes (VideoMode)
// and of the sound devices (SoundDevice) from what the machine has, keeps
// or chooses the device, mode, sound device, language and network
// connection in the table Options, writes the chosen adapter's display
// defaults into the display-quality rows 5 and 6, and saves.
//
// Nothing here draws: the setup dialog shows these lists and calls the
// Select operations when the player picks an item.
//
// Rows: Options is read and written at its first row (row index 0); the
// device and mode tables are rebuilt with fresh keys, in enumeration order,
// so row j of VideoDevice is adapter j.
#include <cstdint>
#include <memory>

#include "app/SetupSources.h"
#include "core/MemoryBlock.h"
#include "database/Join.h"

class Database;
class DatabaseManager;
class MultiApiGraphic;
class TableBase;
struct DeviceCaps;
struct DeviceInfo;

struct SetupLanguageEntry {
  int32_t key = 0;
  char name[256] = {};
};

struct SetupModeEntry {
  int32_t bit = 0;
  char label[256] = {};
  int32_t key = 0;  // the VideoMode row's key
};

// The mode bits the setup offers, in list order, and their labels.
constexpr int32_t kSetupModeCount = 10;
extern const int32_t kSetupModeBits[kSetupModeCount];
// The label of a mode bit ("800x600 - 16 Bits"), null for other values.
const char* SetupModeLabel(int32_t bit);

class SetupData {
public:
  static constexpr int32_t kMaxLanguages = 10;
  static constexpr int32_t kMaxModes = kSetupModeCount;
  static constexpr int32_t kBlockSize = 0x20000;
  // The mode wanted when no previous device is known: 800 x 600, 16 bits.
  static constexpr int32_t kDefaultModeBit = 4;

  // Opens the settings file (settingsFile, "Database/local.bdb" by default).
  SetupData(const SetupEnvironment& environment, int32_t forced, void* instance = nullptr,
            void* previousInstance = nullptr, const char* settingsFile = nullptr);
  ~SetupData();
  SetupData(const SetupData&) = delete;
  SetupData& operator=(const SetupData&) = delete;

  // False when the settings file did not load or lacks one of the tables
  // the setup works on (logged): nothing may then be written over it.
  bool Loaded() const { return loaded_; }
  Database* GetDatabase() const { return database_; }

  // Enumerates the devices into the tables and chooses the defaults; 1 when
  // the dialog is needed (forced, a device flag 0, or the previous display
  // device gone), else 0.
  int32_t Enumerate();
  // Saves the settings file without compression; false (logged) on failure.
  bool Save();

  // Each acts only when the value differs from the current choice.
  void SelectVideoDevice(int32_t index);
  void SelectMode(int32_t entry);
  void SelectSoundDevice(int32_t index);
  // True when the language changed (the dialog then relabels itself).
  bool SelectLanguage(int32_t entry);
  void SelectConnection(int32_t row);

  // Rebuilds VideoMode from every adapter's modes and the mode list of the
  // current device; chooses the wanted mode or the first one.
  void BuildModeList();
  // The display-quality defaults of a device into ConfigVideo rows 5 and 6.
  void ApplyDeviceDefaults(int32_t device);
  // The current language (stored, else the user's), its list, and its key
  // into Options.
  void ChooseLanguage();
  // A new enumeration renderer in place of the current one.
  void ReplaceEnumerationRenderer();
  // Options.fkIDVideoMode = the key of mode entry (0 when out of range).
  void StoreMode(int32_t entry);
  // Options.fkIDLanguage = the key of language entry (nothing out of range).
  void StoreLanguage(int32_t entry);
  // Options.fkIDSoundDevice = the key of sound device row index.
  void StoreSoundDevice(int32_t index);

  // Accessors by index; null or 0 out of range.
  const char* GetDeviceName(int32_t i) const;  // the adapter's description
  const char* GetDeviceInfo(int32_t i) const;  // its device name
  int32_t IsDeviceUsable(int32_t i) const;     // it has a screen mode
  const char* GetSoundDevice(int32_t i) const;
  const char* GetModeName(int32_t i) const;
  int32_t GetModeKey(int32_t i) const;
  int32_t GetModeBit(int32_t i) const;
  const char* GetLanguageName(int32_t i) const;
  int32_t GetLanguageKey(int32_t i) const;
  const char* GetConnectionName(int32_t row);
  // Text textKey of Local_Strings in the language of entry; "" when the
  // language, its column or the text does not exist.
  const char* LanguageText(int32_t entry, int32_t textKey);

  int32_t VideoCount() const { return videoCount_; }
  int32_t ModeCount() const { return modeCount_; }
  int32_t LanguageCount() const { return languageCount_; }
  int32_t ConnectionCount() const { return connectionCount_; }
  int32_t SoundCount() const { return soundCount_; }
  int32_t CurrentDevice() const { return currentDevice_; }
  int32_t CurrentMode() const { return currentMode_; }
  int32_t CurrentLanguage() const { return currentLanguage_; }
  int32_t CurrentConnection() const { return currentConnection_; }
  int32_t CurrentSound() const { return currentSound_; }
  bool PreviousDeviceFound() const { return previousDeviceFound_; }
  int32_t DxVersion() const { return dxVersion_; }
  const DeviceCaps* GetDeviceCaps(int32_t i) const;
  MultiApiGraphic* EnumerationRenderer() const { return enumRenderer_.get(); }

private:
  void BuildJoins();
  bool CheckTables();
  void EnumerateVideo();
  void EnumerateAdapters(int32_t count);
  // The DirectX 7 build's choice when the previous device is gone.
  int32_t DirectX7DefaultDevice() const;
  void EnumerateSound();
  void ChooseConnection();
  void FreeDeviceRecords();
  int32_t RowKey(TableBase* table, int32_t row) const;

  int32_t databaseHandle_ = -1;
  int32_t videoCount_ = 0;
  int32_t modeCount_ = 0;
  int32_t languageCount_ = 0;
  int32_t connectionCount_ = 0;
  int32_t soundCount_ = 0;
  SetupLanguageEntry languages_[kMaxLanguages];
  SetupModeEntry modes_[kMaxModes];
  DeviceInfo** descriptions_ = nullptr;
  DeviceCaps** capabilities_ = nullptr;
  int32_t currentDevice_ = -1;
  int32_t currentMode_ = 0;
  int32_t currentLanguage_ = -1;
  int32_t currentConnection_ = -1;
  int32_t currentSound_ = -1;
  bool previousDeviceFound_ = false;
  MemoryBlock block_;
  int32_t dxVersion_ = 0;
  int32_t forced_ = 0;
  void* instance_ = nullptr;
  void* previousInstance_ = nullptr;
  std::unique_ptr<MultiApiGraphic> enumRenderer_;
  std::unique_ptr<SetupSoundDevices> enumSound_;
  std::unique_ptr<DatabaseManager> databases_;
  Database* database_ = nullptr;
  SetupEnvironment environment_;
  const char* settingsFile_ = nullptr;
  bool loaded_ = false;

  TableBase* videoDevices_ = nullptr;
  TableBase* videoModes_ = nullptr;
  TableBase* soundDevices_ = nullptr;
  TableBase* languageTable_ = nullptr;
  TableBase* connections_ = nullptr;

  // Options and the columns reached through its foreign keys.
  Join optVideoMode_, optSoundDevice_, optLanguage_, optConnection_, optSoundInit_, optGraphicInit_;
  Join optModeValue_, optVideoDeviceId_;
  Join optSoundGuid_[4];
  // VideoDevice.
  Join deviceId_, deviceName_, deviceInfo_, deviceIndex_, deviceSurface_;
  Join deviceGuid_[4];
  // VideoMode.
  Join modeDevice_, modeValue_, modeWidth_, modeHeight_, modeDepth_, modeIndex_;
  // SoundDevice.
  Join soundId_, soundName_, soundIndex_;
  Join soundGuid_[4];
  // Language, NetConnection, ConfigVideo.
  Join languageSetupName_, languageName_, connectionId_, connectionName_;
  Join configTexDepth_, configTexFilter_, configShadow_;
};
