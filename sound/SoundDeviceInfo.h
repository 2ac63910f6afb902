#pragma once
// What the setup dialog shows of one sound output device. The output layer
// has no hardware buffers to count: the counts are the sources the device
// can play at once, and the device id is made from its name (all zero for
// the default device), so that a choice saved in the settings finds the same
// device again.
#include <cstdint>

struct SoundDeviceGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  bool IsZero() const;
  bool operator==(const SoundDeviceGuid& o) const;
  // A stable id for a device name (never all zero for a non-empty name).
  static SoundDeviceGuid FromName(const char* name);
};

struct SoundDeviceInfo {
  char description[512] = {};
  char module[128] = {};
  uint32_t totalHardwareMemory = 0;
  int32_t emulatedDriver = 0;
  int32_t primary8Bit = 0;
  int32_t primary16Bit = 0;
  int32_t primaryMono = 0;
  int32_t primaryStereo = 0;
  int32_t secondary8Bit = 0;
  int32_t secondary16Bit = 0;
  int32_t secondaryMono = 0;
  int32_t secondaryStereo = 0;
  uint32_t maxHardwareMixingBuffers = 0;
  uint32_t freeHardware3DBuffers = 0;
  SoundDeviceGuid guid;
};
