#pragma once
// What the scene objects ask of the renderer when they convert a scene:
// whether it processes vertices in hardware, makes cube textures, how many
// texture stages it blends, and which blend modes and stage operations it
// supports. Read once from the renderer's capabilities of adapter 0.
#include <cstdint>

#include "render/DeviceRecords.h"

class MultiApiGraphic;

struct RendererFeatures {
  bool hardwareVertices = false;
  int32_t textureStages = 1;
  uint32_t textureFeatures = 0;  // TextureFeature bits
  uint32_t blendModes = 0;
  uint32_t stageOperations = 0;

  bool CubeTextures() const { return (textureFeatures & kFeatureCubeTextures) != 0; }
  // Null gives the features of a renderer that supports nothing optional.
  static RendererFeatures Query(MultiApiGraphic* renderer);
};
