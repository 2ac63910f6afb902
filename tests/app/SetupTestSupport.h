#pragma once
// Helpers of the setup tests: display adapters and sound devices made up by
// the test, the environment that hands them to the setup, and reading and
// editing the local settings file of a scratch game folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceInitFlags.h"
#include "app/SetupSources.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "render/DeviceRecords.h"
#include "render/MultiApiGraphic.h"
#include "sound/SoundDeviceInfo.h"

namespace setuptest {

struct FakeAdapter {
  std::string description;
  std::string deviceName;
  uint8_t id = 0;  // first byte of the 16-byte identifier
  uint32_t modes = 0;
  int32_t textureFormats = 0x1;
  int32_t textureFeatures = 0x8;
  int32_t renderTarget16 = 0;
};

// A renderer that only describes made-up adapters.
class FakeGraphic : public MultiApiGraphic {
public:
  explicit FakeGraphic(std::vector<FakeAdapter> adapters) : adapters_(std::move(adapters)) {}
  int32_t GetAdapterCount() override { return static_cast<int32_t>(adapters_.size()); }
  uint32_t GetDisplayModes(int32_t adapter) override { return Adapter(adapter) ? Adapter(adapter)->modes : 0; }
  void GetDeviceInfo(DeviceInfo* info) override {
    const FakeAdapter* a = Adapter(info->adapter);
    if (a == nullptr) return;
    std::snprintf(info->description, sizeof info->description, "%s", a->description.c_str());
    std::snprintf(info->deviceName, sizeof info->deviceName, "%s", a->deviceName.c_str());
    info->deviceIdentifier[0] = a->id;
    info->deviceIdentifier[15] = 0x80;  // a high byte: the last word reads negative
    info->displayModes = a->modes;
  }
  void GetDeviceCaps(DeviceCaps* caps) override {
    const FakeAdapter* a = Adapter(caps->adapter);
    if (a == nullptr) return;
    caps->textureFormats = a->textureFormats;
    caps->textureFeatures = a->textureFeatures;
    caps->renderTarget16 = a->renderTarget16;
  }
  int32_t Init(int32_t, uint32_t, void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) override {
    return 0;
  }
  void ReleaseVideoResources() override {}

private:
  const FakeAdapter* Adapter(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(adapters_.size()) ? &adapters_[size_t(i)] : nullptr;
  }
  std::vector<FakeAdapter> adapters_;
};

// Made-up sound devices: a name each, the id made from the name (the first
// one, the default device, has the all-zero id).
class FakeSoundDevices : public SetupSoundDevices {
public:
  explicit FakeSoundDevices(std::vector<std::string> names) : names_(std::move(names)) {}
  int32_t Enumerate() override {
    infos_.assign(names_.size(), SoundDeviceInfo());
    for (size_t i = 0; i < names_.size(); ++i) {
      std::snprintf(infos_[i].description, sizeof infos_[i].description, "%s", names_[i].c_str());
      if (i > 0) infos_[i].guid = SoundDeviceGuid::FromName(names_[i].c_str());
    }
    return static_cast<int32_t>(infos_.size());
  }
  const SoundDeviceInfo* Device(int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(infos_.size()) ? &infos_[size_t(i)] : nullptr;
  }

private:
  std::vector<std::string> names_;
  std::vector<SoundDeviceInfo> infos_;
};

// Counts of what the setup made.
struct MadeCounts {
  int renderers = 0;
  int soundLists = 0;
};

inline SetupEnvironment FakeEnvironment(std::vector<FakeAdapter> adapters, std::vector<std::string> sounds,
                                        uint32_t languageId = 0x0409, MadeCounts* made = nullptr) {
  SetupEnvironment e;
  e.makeRenderer = [adapters, made]() -> std::unique_ptr<MultiApiGraphic> {
    if (made != nullptr) ++made->renderers;
    return std::make_unique<FakeGraphic>(adapters);
  };
  e.makeSound = [sounds, made]() -> std::unique_ptr<SetupSoundDevices> {
    if (made != nullptr) ++made->soundLists;
    return std::make_unique<FakeSoundDevices>(sounds);
  };
  e.userLanguage = [languageId] { return languageId; };
  return e;
}

// The four words of a made-up adapter's identifier, as the settings keep them.
inline void AdapterWords(uint8_t id, int32_t words[4]) {
  words[0] = id;
  words[1] = 0;
  words[2] = 0;
  words[3] = static_cast<int32_t>(0x80000000u);
}

// The four words of a sound device's id (made from its name).
inline void SoundWords(const char* name, int32_t words[4]) {
  const SoundDeviceGuid g = SoundDeviceGuid::FromName(name);
  static_assert(sizeof g == 16, "a device id is 16 bytes");
  std::memcpy(words, &g, 16);
}

// The settings file of the scratch folder, loaded on its own.
class SettingsFile {
public:
  SettingsFile() {
    handle_ = manager_.CreateDatabase("check");
    database_ = manager_.AsDatabase(handle_);
    loaded_ = database_->Load(kLocalSettingsFile);
  }
  bool Loaded() const { return loaded_; }
  Database& Db() { return *database_; }
  int32_t Int(const char* path, int32_t row = 0, int32_t mode = ROW_INDEX) { return database_->GetIntData(path, mode, row); }
  std::string Text(const char* path, int32_t row = 0, int32_t mode = ROW_INDEX) {
    return database_->GetStringData(path, mode, row);
  }
  int32_t Rows(const char* table) {
    TableBase* t = database_->GetTableByName(table);
    return t != nullptr ? t->GetNumRows() : -1;
  }
  bool Save() { return database_->Save(kLocalSettingsFile, 0); }

private:
  DatabaseManager manager_;
  int32_t handle_ = -1;
  Database* database_ = nullptr;
  bool loaded_ = false;
};

// Loads the scratch folder's settings, lets edit change them and saves them.
inline void EditSettings(const std::function<void(Database&)>& edit) {
  SettingsFile file;
  ASSERT_TRUE(file.Loaded());
  edit(file.Db());
  ASSERT_TRUE(file.Save());
}

// Every cell of every table of two databases, as text, for comparing.
inline std::string DumpCells(Database& d) {
  std::string out;
  for (int32_t t = 0; t < d.GetNumTables(); ++t) {
    TableBase* table = d.GetTable(t);
    out += std::string("[") + table->GetName() + "]\n";
    for (int32_t r = 0; r < table->GetNumRows(); ++r) {
      for (int32_t c = 0; c < table->GetNumColumns(); ++c) {
        const std::string path = std::string(table->GetName()) + "." + table->GetColumnName(c);
        switch (table->GetColumnType(c)) {
          case 0: out += std::to_string(d.GetIntData(path.c_str(), ROW_INDEX, r)); break;
          case 1: out += std::to_string(d.GetFloatData(path.c_str(), ROW_INDEX, r)); break;
          case 2: out += d.GetStringData(path.c_str(), ROW_INDEX, r); break;
          default: out += "?"; break;
        }
        out += "|";
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace setuptest
