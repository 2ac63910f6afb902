/*
 * Turns the machine evaluation and the renderer's capabilities into display settings through four
 * independent threshold ladders: texture filter, shadow detail, geometry detail with the far clip,
 * and texture detail by memory.
 */
#include "app/DisplayQuality.h"

DisplayQuality ChooseDisplayQuality(const PcEvaluation& evaluation, const DeviceCaps& caps) {
  DisplayQuality q;
  const bool hardwareTnL = evaluation.hardwareTnL != 0;
  // The rate is an unsigned count of thousands of vertices a second.
  const uint32_t rate = static_cast<uint32_t>(evaluation.vertexRate);
  const float memory = evaluation.textureMemory;

  if (hardwareTnL && (caps.textureFeatures & kFeatureAnisotropicFilter) != 0)
    q.texFilter = 3;
  else if ((caps.textureFeatures & kFeatureLinearMipFilter) != 0)
    q.texFilter = 2;
  else
    q.texFilter = 1;

  // Strict comparison: exactly 22.0 MB of texture memory keeps shadow detail 1.
  q.lodShadow = hardwareTnL && caps.renderTarget16 != 0 && memory > 22.0f ? 2 : 1;

  q.farClip = 3000;
  // Hardware transform outranks any rate; without it, a rate of 8000 gives world 3 and horse 2.
  if (hardwareTnL || rate > 10000) {
    q.lodWorld = 3;
    q.lodHorse = 3;
  } else if (rate > 7000) {
    q.lodWorld = 3;
    q.lodHorse = 2;
  } else if (rate > 1500) {
    q.lodWorld = 1;
    q.lodHorse = 2;
  } else {
    // Only the slowest tier shortens the far clip.
    q.farClip = 1000;
    q.lodWorld = 1;
    q.lodHorse = 1;
  }

  if (memory > 16.0f) {
    q.lodTextureWorld = 3;
    q.lodTextureHorse = 3;
  } else if (memory > 12.0f) {
    q.lodTextureWorld = 3;
    q.lodTextureHorse = 2;
  } else if (memory > 8.0f) {
    q.lodTextureWorld = 2;
    q.lodTextureHorse = 2;
  } else {
    q.lodTextureWorld = 2;
    q.lodTextureHorse = 1;
  }
  return q;
}
