#pragma once
// A material: up to two texture stages and the render states that go with
// them. The renderer applies what differs from the material it applied last.
#include <cstdint>

#include "render/RenderRecords.h"

// Colour and alpha flags of a texture stage: argument bits in the low four
// bits, the operation in the rest.
constexpr uint32_t STAGEARG_TEXTURE = 0x1;   // first argument = texture
constexpr uint32_t STAGEARG_FACTOR = 0x2;    // second = texture factor,
constexpr uint32_t STAGEARG_DIFFUSE = 0x4;   // else diffuse,
constexpr uint32_t STAGEARG_CURRENT = 0x8;   // else current
constexpr uint32_t STAGEOP_SELECT = 0x10;    // first argument when 0x1, else second
constexpr uint32_t STAGEOP_ADD = 0x20;
constexpr uint32_t STAGEOP_ADD_SMOOTH = 0x40;
constexpr uint32_t STAGEOP_MODULATE = 0x80;
constexpr uint32_t STAGEOP_MODULATE2X = 0x100;
constexpr uint32_t STAGEOP_BLEND_TEXTURE_ALPHA = 0x200;
constexpr uint32_t STAGEOP_BLEND_DIFFUSE_ALPHA = 0x400;
constexpr uint32_t STAGEOP_BLEND_FACTOR_ALPHA = 0x800;
constexpr uint32_t STAGEOP_BLEND_CURRENT_ALPHA = 0x1000;
constexpr uint32_t STAGEOP_DISABLE = 0x2000;
// Alpha flags only: complement the texture and current arguments.
constexpr uint32_t STAGEARG_COMPLEMENT = 0x40000000;
constexpr uint32_t kStageSelectTexture = STAGEOP_SELECT | STAGEARG_TEXTURE;  // 17

// Sampler flags of a texture stage.
constexpr uint32_t SAMPLER_LINEAR_MIP = 0x8;
constexpr uint32_t SAMPLER_LOD_BIAS = 0x10;
constexpr uint32_t SAMPLER_FILTER = 0x40;  // linear min and mag filters
constexpr uint32_t SAMPLER_WRAP_U = 0x400;
constexpr uint32_t SAMPLER_WRAP_V = 0x800;
constexpr uint32_t SAMPLER_GEN_NORMAL = 0x1000;      // also wraps both coordinates
constexpr uint32_t SAMPLER_GEN_POSITION = 0x2000;
constexpr uint32_t SAMPLER_GEN_REFLECTION = 0x4000;  // through the texture matrix
constexpr uint32_t SAMPLER_ANISOTROPIC = 0x400000;   // with SAMPLER_FILTER

struct TextureStageDesc {
  int32_t stageSlot = 0;  // the stage this record was last applied to
  uint32_t colourFlags = kStageSelectTexture;
  uint32_t alphaFlags = kStageSelectTexture;
  uint32_t samplerFlags = 0;
  float lodBias = 0.0f;
  // The word that holds the device slot of the stage's texture (a
  // TextureDesc's slot); null = no texture.
  const int32_t* texture = nullptr;
  int32_t targetStage = 0;  // device texture stage 0 or 1
  int32_t spare[2] = {};
};

// Blend modes: source and destination factors.
constexpr int32_t BLEND_MODULATE = 1;          // dest colour, zero
constexpr int32_t BLEND_ADD = 2;               // one, one
constexpr int32_t BLEND_OPAQUE = 4;            // one, zero
constexpr int32_t BLEND_ALPHA = 8;             // src alpha, inverse src alpha
constexpr int32_t BLEND_ALPHA_ADD = 16;        // src alpha, one
constexpr int32_t BLEND_MODULATE2X = 32;       // dest colour, src colour
constexpr int32_t BLEND_INVERSE = 64;          // inverse dest, inverse src colour
constexpr int32_t BLEND_INVERSE_ADD = 128;     // inverse dest colour, one
bool IsValidBlendMode(int32_t mode);

// Cull modes (also the values of the cull command).
constexpr int32_t CULL_CCW = 1;
constexpr int32_t CULL_CW = 2;
constexpr int32_t CULL_NONE = 4;

constexpr uint32_t MATFLAG_ALPHA_TEST = 0x20;  // pass when alpha > reference
constexpr int kMaterialStages = 2;

struct MaterialDesc {
  void* owner = nullptr;  // not read by the renderer
  TextureStageDesc stages[kMaterialStages] = {TextureStageDesc(), SecondStage()};
  uint32_t textureFactor = 0xFFFFFFFFu;
  uint32_t alphaRef = 0;  // the low byte is the alpha-test reference
  int32_t blendMode = BLEND_OPAQUE;
  ZModeDesc depth;        // apply both, depth buffer off, less-or-equal
  int32_t cullMode = CULL_CCW;
  PixelShaderDesc* pixelShader = nullptr;
  uint32_t flags = 0;
  int32_t stageCount = 0;  // stages used; the one after the last is disabled
  int32_t deferredIndex = -1;

  // Clears the owner word, then the defaults.
  void Init();
  // Every field but the owner word back to its start value.
  void SetDefaults();

private:
  static TextureStageDesc SecondStage() {
    TextureStageDesc stage;
    stage.stageSlot = 1;
    return stage;
  }
};
