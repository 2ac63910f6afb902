// The setup's enumeration: the display adapters, their screen modes and the
// sound devices into the settings tables, the device choices, and whether
// the dialog is needed.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/SetupData.h"
#include "core/Log.h"
#include "database/Database.h"
#include "render/DeviceRecords.h"
#include "render/MultiApiGraphic.h"
#include "sound/SoundDeviceInfo.h"

namespace {

// Screen size and colour depth of a mode bit.
struct ModeSize {
  int32_t bit, width, height, depth;
};
constexpr ModeSize kModeSizes[kSetupModeCount] = {
    {1, 640, 480, 16},    {2, 640, 480, 32},    {4, 800, 600, 16},     {8, 800, 600, 32},
    {16, 1024, 768, 16},  {32, 1024, 768, 32},  {64, 1280, 960, 16},   {128, 1280, 960, 32},
    {1024, 1600, 1200, 16}, {2048, 1600, 1200, 32},
};

// A 16-byte identifier as four little-endian 32-bit words, bytes 0-3 first.
void IdentifierWords(const void* bytes, int32_t words[4]) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < 4; ++i) {
    words[i] = static_cast<int32_t>(uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                                    uint32_t(b[4 * i + 3]) << 24);
  }
}

// The 16 bytes of a sound device id in memory order.
void SoundIdBytes(const SoundDeviceGuid& guid, uint8_t out[16]) {
  out[0] = uint8_t(guid.data1);
  out[1] = uint8_t(guid.data1 >> 8);
  out[2] = uint8_t(guid.data1 >> 16);
  out[3] = uint8_t(guid.data1 >> 24);
  out[4] = uint8_t(guid.data2);
  out[5] = uint8_t(guid.data2 >> 8);
  out[6] = uint8_t(guid.data3);
  out[7] = uint8_t(guid.data3 >> 8);
  std::memcpy(out + 8, guid.data4, 8);
}

}  // namespace

// Both enumerations run before the flag test, so the device tables are rebuilt even when no dialog
// follows. EnumerateAdapters may set the graphic flag to 0 when the previous device is gone; the
// test then fails and the dialog is needed. An unloaded file returns 0 at once, so nothing is
// written over it.
int32_t SetupData::Enumerate() {
  if (!loaded_) return 0;
  // A renderer or sound enumerator that already exists marks that enumeration as done, so a second
  // call rebuilds neither list.
  if (!enumRenderer_) EnumerateVideo();
  if (!enumSound_) EnumerateSound();
  if (forced_ == 0 && optGraphicInit_.GetInt(0, ROW_INDEX) != 0 && optSoundInit_.GetInt(0, ROW_INDEX) != 0) return 0;
  ChooseLanguage();
  ChooseConnection();
  return 1;
}

void SetupData::EnumerateVideo() {
  // dxVersion_ is taken even when no renderer can be made; with no renderer or no adapter the
  // VideoDevice rows are left as they were.
  if (environment_.makeRenderer) enumRenderer_ = environment_.makeRenderer();
  dxVersion_ = environment_.dxVersion;
  if (!enumRenderer_) return;
  const int32_t count = enumRenderer_->GetAdapterCount();
  if (count <= 0) return;
  EnumerateAdapters(count);
  if (environment_.afterVideoEnumeration) environment_.afterVideoEnumeration();
}

void SetupData::EnumerateAdapters(int32_t count) {
  // The device chosen before, when the last start ended cleanly: found by
  // its device name and identifier. A choice whose row is gone counts as
  // none (an empty name and a zero identifier would match a device the
  // renderer could not describe).
  const bool graphicInit = optGraphicInit_.GetInt(0, ROW_INDEX) != 0;
  // The remembered name and identifier are copied out before DeleteAllRows below, because they are
  // read by key from rows about to be deleted.
  bool remembered = false;
  char rememberedInfo[512] = {};
  int32_t rememberedGuid[4] = {};
  if (graphicInit) {
    const int32_t id = optVideoDeviceId_.GetInt(0, ROW_INDEX);
    if (id != 0 && videoDevices_->KeyToRow(id) >= 0) {
      remembered = true;
      // The "%s" format copies at most 511 characters plus the terminator into rememberedInfo.
      std::snprintf(rememberedInfo, sizeof rememberedInfo, "%s", deviceInfo_.GetString(id, ROW_KEY));
      for (int32_t w = 0; w < 4; ++w) rememberedGuid[w] = deviceGuid_[w].GetInt(id, ROW_KEY);
    }
  }

  videoDevices_->DeleteAllRows();
  database_->Update();

  descriptions_ = static_cast<DeviceInfo**>(block_.Alloc(sizeof(DeviceInfo*) * size_t(count)));
  capabilities_ = static_cast<DeviceCaps**>(block_.Alloc(sizeof(DeviceCaps*) * size_t(count)));
  if (descriptions_ == nullptr || capabilities_ == nullptr) {
    Log("Setup: no memory for %d display adapters\n", count);
    block_.Free(descriptions_);
    block_.Free(capabilities_);
    descriptions_ = nullptr;
    capabilities_ = nullptr;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    void* infoMemory = block_.Alloc(sizeof(DeviceInfo));
    // Caps memory is tried only when the info memory was obtained. A failure at adapter i keeps
    // the first i adapters: with 3 adapters failing at i = 2, count becomes 2 and videoCount_
    // stays 2.
    void* capsMemory = infoMemory != nullptr ? block_.Alloc(sizeof(DeviceCaps)) : nullptr;
    if (capsMemory == nullptr) {
      block_.Free(infoMemory);
      Log("Setup: no memory for display adapter %d; the setup lists the first %d\n", i, i);
      count = i;
      break;
    }
    DeviceInfo* info = new (infoMemory) DeviceInfo();
    DeviceCaps* caps = new (capsMemory) DeviceCaps();
    // The adapter index is set in each record before the renderer fills it, so the query describes
    // adapter i.
    info->adapter = i;
    caps->adapter = i;
    enumRenderer_->GetDeviceInfo(info);
    enumRenderer_->GetDeviceCaps(caps);
    descriptions_[i] = info;
    capabilities_[i] = caps;
    // videoCount_ grows only after both records are filled, so it never counts a half-described
    // adapter.
    videoCount_ = i + 1;

    const int32_t row = videoDevices_->AddRow(0);
    int32_t guid[4];
    IdentifierWords(info->deviceIdentifier, guid);
    deviceName_.SetString(row, ROW_INDEX, info->description);
    deviceInfo_.SetString(row, ROW_INDEX, info->deviceName);
    deviceIndex_.SetInt(row, ROW_INDEX, i);
    for (int32_t w = 0; w < 4; ++w) deviceGuid_[w].SetInt(row, ROW_INDEX, guid[w]);
    // Bit 0 of the texture formats gives a surface depth of 32, otherwise 16.
    deviceSurface_.SetInt(row, ROW_INDEX, (caps->textureFormats & 0x1) != 0 ? 32 : 16);
    // Both the device name and all four identifier words must match. SelectVideoDevice can run
    // here because descriptions_[i] is already filled.
    if (graphicInit && remembered && std::strcmp(info->deviceName, rememberedInfo) == 0 &&
        std::memcmp(guid, rememberedGuid, sizeof guid) == 0) {
      SelectVideoDevice(i);
      previousDeviceFound_ = true;
    }
  }
  // A count of 0 means the first adapter's records could not be allocated: no device is chosen and
  // no mode list is built.
  if (count <= 0) return;

  if (!previousDeviceFound_) {
    // dxVersion_ 1 is the build the dialog labels "DirectX 7". Otherwise the first adapter with a
    // screen mode is chosen; when none has one, currentDevice_ keeps its value.
    if (dxVersion_ == 1) {
      SelectVideoDevice(DirectX7DefaultDevice());
    } else {
      for (int32_t i = 0; i < videoCount_; ++i) {
        if (IsDeviceUsable(i)) {
          SelectVideoDevice(i);
          break;
        }
      }
    }
    // A new or missing display device: the dialog shows.
    optGraphicInit_.SetInt(0, ROW_INDEX, 0);
  }
  BuildModeList();
}

// Example: for "DX7 HAL", "DX7 TnL HAL", "DX7 HAL" the result is 1; for "DX7 HAL", "other", "DX7
// HAL" it is 2.
int32_t SetupData::DirectX7DefaultDevice() const {
  // The first device with hardware transform and lighting, else the last
  // hardware rasteriser, else the first device.
  for (int32_t i = 0; i < videoCount_; ++i) {
    if (std::strcmp(descriptions_[i]->deviceName, "DX7 TnL HAL") == 0) return i;
  }
  for (int32_t i = videoCount_ - 1; i >= 0; --i) {
    if (std::strcmp(descriptions_[i]->deviceName, "DX7 HAL") == 0) return i;
  }
  return 0;
}

void SetupData::BuildModeList() {
  // The stored mode bit is wanted only when the previous device was found again; otherwise bit 4,
  // 800 x 600 at 16 bits.
  const int32_t wanted = previousDeviceFound_ ? optModeValue_.GetInt(0, ROW_INDEX) : kDefaultModeBit;
  videoModes_->DeleteAllRows();
  database_->Update();
  int32_t chosen = 0;
  modeCount_ = 0;
  // Every adapter's modes become VideoMode rows, in the order of kModeSizes. Only the current
  // device's modes, up to kMaxModes, enter modes_ and get their list position in modeIndex_; all
  // other rows keep -1.
  for (int32_t j = 0; j < videoCount_; ++j) {
    const int32_t deviceKey = RowKey(videoDevices_, j);
    const uint32_t mask = descriptions_[j]->displayModes;
    for (const ModeSize& mode : kModeSizes) {
      if ((mask & uint32_t(mode.bit)) == 0) continue;
      const int32_t row = videoModes_->AddRow(0);
      modeIndex_.SetInt(row, ROW_INDEX, -1);
      if (j == currentDevice_ && modeCount_ < kMaxModes) {
        SetupModeEntry& entry = modes_[modeCount_];
        entry.bit = mode.bit;
        std::snprintf(entry.label, sizeof entry.label, "%s", SetupModeLabel(mode.bit));
        // The key is read from the row just added, so a list entry leads back to its VideoMode
        // row.
        entry.key = RowKey(videoModes_, row);
        modeIndex_.SetInt(row, ROW_INDEX, modeCount_);
        // chosen stays 0 when the wanted bit is not offered, so the first mode of the list is
        // chosen.
        if (mode.bit == wanted) chosen = modeCount_;
        ++modeCount_;
      }
      modeWidth_.SetInt(row, ROW_INDEX, mode.width);
      modeHeight_.SetInt(row, ROW_INDEX, mode.height);
      modeDepth_.SetInt(row, ROW_INDEX, mode.depth);
      modeDevice_.SetInt(row, ROW_INDEX, deviceKey);
      modeValue_.SetInt(row, ROW_INDEX, mode.bit);
    }
  }
  SelectMode(chosen);
  // No mode on the chosen device (or no device): no mode is chosen, rather
  // than a key of the rows just deleted.
  StoreMode(chosen);
  database_->Update();
}

void SetupData::EnumerateSound() {
  int32_t remembered[4] = {};
  // The remembered sound identifier is read from Options before the SoundDevice rows are deleted.
  if (optSoundDevice_.GetInt(0, ROW_INDEX) != 0) {
    for (int32_t w = 0; w < 4; ++w) remembered[w] = optSoundGuid_[w].GetInt(0, ROW_INDEX);
  }
  if (environment_.makeSound) enumSound_ = environment_.makeSound();
  if (!enumSound_) return;
  soundCount_ = enumSound_->Enumerate();
  // With no sound device the table is left untouched and no sound device is chosen.
  if (soundCount_ <= 0) {
    soundCount_ = 0;
    return;
  }
  soundDevices_->DeleteAllRows();
  database_->Update();
  int32_t found = 0;
  for (int32_t i = 0; i < soundCount_; ++i) {
    const SoundDeviceInfo* info = enumSound_->Device(i);
    // A missing description cuts the list at the devices described so far.
    if (info == nullptr) {
      soundCount_ = i;
      break;
    }
    const int32_t row = soundDevices_->AddRow(0);
    uint8_t bytes[16];
    int32_t guid[4];
    SoundIdBytes(info->guid, bytes);
    IdentifierWords(bytes, guid);
    soundName_.SetString(row, ROW_INDEX, info->description);
    soundIndex_.SetInt(row, ROW_INDEX, i);
    for (int32_t w = 0; w < 4; ++w) soundGuid_[w].SetInt(row, ROW_INDEX, guid[w]);
    // found stays 0 when no identifier matches.
    if (std::memcmp(guid, remembered, sizeof guid) == 0) found = i;
  }
  database_->Update();
  if (soundCount_ <= 0) return;
  // The matched device is kept only when the sound flag is set; otherwise the first device is
  // chosen. Its key is then written to Options.
  SelectSoundDevice(optSoundInit_.GetInt(0, ROW_INDEX) != 0 ? found : 0);
  StoreSoundDevice(currentSound_);
}

void SetupData::ChooseConnection() {
  // The stored connection key is turned into the row index of the NetConnection row with that id.
  currentConnection_ = connectionId_.FindIndexFromIntData(optConnection_.GetInt(0, ROW_INDEX), ROW_INDEX);
  connectionCount_ = connections_->GetNumRows();
  // Not found (-1 counts as too large): the first connection, when there is one.
  if (static_cast<uint32_t>(currentConnection_) >= static_cast<uint32_t>(connectionCount_)) {
    if (connectionCount_ > 0) {
      SelectConnection(0);
    } else {
      currentConnection_ = -1;
    }
  }
}
