/*
 * Converts a scene material into a MaterialDesc through two tables. The kind picks the alpha test
 * and blend mode, and each stage's operation picks its colour and alpha flags. Whatever the
 * renderer's feature masks lack falls back: the blend mode becomes alpha, and stage operations
 * become modulate. The stage count is clipped to what both the renderer and MaterialDesc hold, and
 * the depth and cull states follow the blend mode and the alpha test.
 */
#include "scene/MaterialConversion.h"

#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "scene/RendererFeatures.h"
#include "scene/SceneMaterial.h"

namespace {

// Alpha test, its reference and the blend mode of the material kinds 0 to 9.
struct KindStates {
  bool alphaTest;
  uint32_t alphaRef;
  int32_t blendMode;
};
// Indexed by the source kind; a kind outside 0..9 keeps the SetDefaults values and no alpha test.
constexpr KindStates kKinds[] = {
    {false, 0, BLEND_OPAQUE},     {false, 0, BLEND_OPAQUE},   {true, 80, BLEND_OPAQUE},
    {true, 1, BLEND_ALPHA},       {true, 1, BLEND_ALPHA_ADD}, {false, 0, BLEND_MODULATE},
    {false, 0, BLEND_ADD},        {false, 0, BLEND_MODULATE2X}, {false, 0, BLEND_INVERSE},
    {false, 0, BLEND_INVERSE_ADD},
};
constexpr int32_t kKindCount = static_cast<int32_t>(sizeof kKinds / sizeof kKinds[0]);

// The colour operation bit and the whole alpha flags of the stage
// operations 0 to 9.
struct OperationStates {
  uint32_t colour;
  uint32_t alpha;
};
// Indexed by the stage operation; the colour bit is also checked against the renderer's
// stageOperations mask.
constexpr OperationStates kOperations[] = {
    {STAGEOP_DISABLE, 0x2005},
    {STAGEOP_SELECT, 0x15},
    {STAGEOP_ADD, 0x15},
    {STAGEOP_ADD_SMOOTH, 0x15},
    {STAGEOP_MODULATE, 0x15},
    {STAGEOP_MODULATE2X, 0x15},
    {STAGEOP_BLEND_TEXTURE_ALPHA, 0x15},
    {STAGEOP_BLEND_DIFFUSE_ALPHA, 0x85},
    {STAGEOP_BLEND_FACTOR_ALPHA, 0x15},
    {STAGEOP_BLEND_CURRENT_ALPHA, 0x40000018},
};
constexpr int32_t kOperationCount = static_cast<int32_t>(sizeof kOperations / sizeof kOperations[0]);
// An operation outside 0..9 is taken as modulate 2x.
constexpr int32_t kOperationFallback = 5;
// What a stage does when the renderer lacks its operation: modulate.
constexpr uint32_t kUnsupportedColour = STAGEOP_MODULATE;
constexpr uint32_t kUnsupportedAlpha = 0x11;
// The first stage's alpha flags when the second blends by the current alpha.
constexpr uint32_t kFirstStageUnderCurrentAlpha = 0x40000011;

// One colour argument bit of a stage setting.
uint32_t ArgumentBit(int32_t setting) {
  // Settings 0 and 2 give the same bit, and a setting outside 0..4 adds no bit.
  switch (setting) {
    case 0:
    case 2:
      return STAGEARG_FACTOR;
    case 1:
      return STAGEARG_TEXTURE;
    case 3:
      return STAGEARG_DIFFUSE;
    case 4:
      return STAGEARG_CURRENT;
    default:
      return 0;
  }
}

// Builds the sampler bits from the wrap modes, from texture coordinate generation (stages after
// the first only) and from the caller's filter bits.
uint32_t SamplerFlags(const MaterialStage& stage, int32_t index, const RendererFeatures& features,
                      uint32_t stageFlags) {
  uint32_t flags = 0;
  if (stage.wrapU) flags |= SAMPLER_WRAP_U;
  if (stage.wrapV) flags |= SAMPLER_WRAP_V;
  // Without separate U and V addressing a wrapped stage wraps both.
  if ((stage.wrapU || stage.wrapV) && !(features.textureFeatures & kFeatureIndependentUV))
    flags |= SAMPLER_WRAP_U | SAMPLER_WRAP_V;
  if (index > 0) {
    switch (stage.texCoordGen) {
      case 1:
        flags |= SAMPLER_GEN_POSITION;
        break;
      case 2:
        flags |= SAMPLER_GEN_NORMAL;
        break;
      case 3:
        flags |= SAMPLER_GEN_REFLECTION;
        break;
      default:
        break;
    }
    // Without cube textures, a generating stage wraps in both directions.
    if (stage.texCoordGen != 0 && !(features.textureFeatures & kFeatureCubeTextures))
      flags |= SAMPLER_WRAP_U | SAMPLER_WRAP_V;
  }
  // Only the filter and linear-mip bits of stageFlags pass through; a stage without linear mip
  // gets the anisotropic bit instead.
  flags |= stageFlags & (SAMPLER_FILTER | SAMPLER_LINEAR_MIP);
  if (!(stageFlags & SAMPLER_LINEAR_MIP)) flags |= SAMPLER_ANISOTROPIC;
  return flags;
}

}  // namespace

void ConvertSceneMaterial(const SceneMaterial& source, MaterialDesc& target, TextureDesc* textures,
                          int32_t textureCount, const RendererFeatures& features, bool multiStage,
                          uint32_t stageFlags) {
  // Defaults come first, so a kind outside the table leaves the default blend mode in place.
  target.SetDefaults();
  bool alphaTest = false;
  if (source.kind >= 0 && source.kind < kKindCount) {
    const KindStates& kind = kKinds[source.kind];
    alphaTest = kind.alphaTest;
    if (alphaTest) {
      target.flags |= MATFLAG_ALPHA_TEST;
      target.alphaRef = kind.alphaRef;
    }
    target.blendMode = kind.blendMode;
  }
  // The blend mode is tested as a bit of the supported mask; an unsupported mode becomes
  // BLEND_ALPHA, which below also selects test-only depth.
  if (!(features.blendModes & static_cast<uint32_t>(target.blendMode))) target.blendMode = BLEND_ALPHA;

  // Example: multiStage with 4 renderer stages and a 6-stage source keeps min(4, kMaterialStages)
  // stages; with multiStage clear, 1 stage is kept; a negative stage count keeps none.
  int32_t limit = multiStage ? features.textureStages : 1;
  if (limit < 1) limit = 1;
  if (limit > kMaterialStages) limit = kMaterialStages;
  int32_t count = source.stageCount;
  if (count < 0) count = 0;
  if (count > limit) count = limit;

  for (int32_t j = 0; j < count; ++j) {
    const MaterialStage& stage = source.stages[j];
    TextureStageDesc& desc = target.stages[j];
    desc.stageSlot = j;
    desc.targetStage = j;
    desc.lodBias = 0.0f;
    // spare[0] keeps the raw index even when it is out of range and texture is null.
    desc.spare[0] = stage.textureIndex;
    desc.texture = stage.textureIndex >= 0 && stage.textureIndex < textureCount && textures
                       ? &textures[stage.textureIndex].slot
                       : nullptr;

    uint32_t colour = ArgumentBit(stage.colorArg1) | ArgumentBit(stage.colorArg2);
    // Example: operation 12 falls back to 5, which is modulate 2x.
    const int32_t operation =
        stage.operation >= 0 && stage.operation < kOperationCount ? stage.operation : kOperationFallback;
    const OperationStates& states = kOperations[operation];
    uint32_t alpha;
    if (features.stageOperations & states.colour) {
      colour |= states.colour;
      alpha = states.alpha;
      // Stage 0 has already been converted, so this overwrites its alpha flags only when stage 1
      // blends by the current alpha.
      if (operation == 9 && j == 1) target.stages[0].alphaFlags = kFirstStageUnderCurrentAlpha;
    } else {
      // An unsupported operation keeps its argument bits but modulates.
      colour |= kUnsupportedColour;
      alpha = kUnsupportedAlpha;
    }
    desc.colourFlags = colour;
    desc.alphaFlags = alpha;
    desc.samplerFlags = SamplerFlags(stage, j, features, stageFlags);
  }
  target.stageCount = count;

  target.depth.apply = ZAPPLY_MODE | ZAPPLY_COMPARE;
  // An alpha-blended material tests depth without writing it, and an alpha-tested one draws both
  // faces.
  target.depth.mode = target.blendMode == BLEND_ALPHA ? ZMODE_TEST_ONLY : ZMODE_TEST_WRITE;
  target.depth.compare = ZCMP_LESS_EQUAL;
  target.cullMode = alphaTest ? CULL_NONE : CULL_CCW;
}
