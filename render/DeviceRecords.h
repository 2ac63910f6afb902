#pragma once
// What the renderer reports about the display adapters for the setup dialog
// and the automatic video configuration.
#include <cstdint>

// Display-mode mask: one bit per size in 16 bits; the next higher bit is the
// same size in 32 bits.
constexpr uint32_t MODE_640x480 = 0x1;
constexpr uint32_t MODE_800x600 = 0x4;
constexpr uint32_t MODE_1024x768 = 0x10;
constexpr uint32_t MODE_1280x960 = 0x40;
constexpr uint32_t MODE_1280x1024 = 0x100;
constexpr uint32_t MODE_1600x1200 = 0x400;
constexpr uint32_t MODE_16BIT_MASK = 0x555;
constexpr uint32_t MODE_32BIT_MASK = 0xAAA;
// The mask bit of a mode of that size and depth, 0 for other sizes.
uint32_t DisplayModeBit(int width, int height, bool bits32);

// Device kinds.
constexpr int32_t DEVICE_HARDWARE_RASTER = 1;
constexpr int32_t DEVICE_HARDWARE_TNL = 2;

struct DeviceInfo {
  int32_t adapter = 0;  // in
  int32_t deviceKinds = 0;
  uint16_t driverVersion[4] = {};  // product, version, sub-version, build
  uint8_t deviceIdentifier[16] = {};
  uint32_t displayModes = 0;
  char driver[512] = {};
  char deviceName[512] = {};
  char description[512] = {};
};

// The bits of DeviceCaps::textureFeatures: what the device's samplers do.
enum TextureFeature : int32_t {
  kFeatureMipMaps = 0x1,
  kFeatureLinearMipFilter = 0x8,
  kFeatureLodBias = 0x10,
  kFeatureLinearFilter = 0x40,  // linear minification and magnification
  kFeatureCubeTextures = 0x200,
  kFeatureWrapAddressing = 0xC00,
  kFeatureCoordinateGeneration = 0x7000,  // every device has it
  kFeatureAnisotropicFilter = 0x400000,
  kFeatureIndependentUV = 0x1000000,  // U and V wrap or clamp each on its own
};

struct DeviceCaps {
  int32_t adapter = 0;  // in
  int32_t transformAndLighting = 0;  // 2 with hardware transform and lighting
  int32_t textureStages = 0;
  int32_t textureFormats = 0;   // texture format codes usable
  int32_t textureFeatures = 0;  // TextureFeature bits
  int32_t anisotropy = 0;
  int32_t blendModes = 0;
  int32_t stageOperations = 0;
  int32_t cullModes = 0;
  int32_t fillModes = 0;
  int32_t zModes = 0;
  int32_t compareFunctions = 0;
  int32_t unused = 0;
  int32_t fixed = 64;
  int32_t renderTarget16 = 0;  // 1 when a 16-bit texture can be a render target
};

// The result of the machine evaluation.
struct PcEvaluation {
  int32_t unused = 0;
  int32_t vertexRate = 0;      // thousands of vertices per second
  float textureMemory = 0.0f;  // megabytes
  int32_t hardwareTnL = 0;
};
