/*
 * Reads adapter 0's device caps into RendererFeatures; hardware vertices count only when
 * transformAndLighting is exactly 2, and a null renderer keeps the defaults.
 */
#include "scene/RendererFeatures.h"

#include "render/MultiApiGraphic.h"

RendererFeatures RendererFeatures::Query(MultiApiGraphic* renderer) {
  RendererFeatures features;
  if (!renderer) return features;
  DeviceCaps caps;
  caps.adapter = 0;
  renderer->GetDeviceCaps(&caps);
  features.hardwareVertices = caps.transformAndLighting == 2;
  features.textureStages = caps.textureStages;
  features.textureFeatures = static_cast<uint32_t>(caps.textureFeatures);
  features.blendModes = static_cast<uint32_t>(caps.blendModes);
  features.stageOperations = static_cast<uint32_t>(caps.stageOperations);
  return features;
}
