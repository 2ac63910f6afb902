// The DirectX 7 build's state commands on the device: transforms, viewport,
// fill, cull, depth, blending, fog, the one texture stage, materials and
// lights. Each state goes to the device only when it differs from what was
// sent last.
#include "core/Log.h"
#include "render/d3d7/DirectX7Graphic.h"

namespace {

// The compare functions this device takes: "always" and "never" are not
// among them (a record asking for them leaves the function as it was).
bool CompareOf(int32_t compare, gl::Compare* out) {
  switch (compare) {
    case ZCMP_LESS: *out = gl::Compare::kLess; return true;
    case ZCMP_LESS_EQUAL: *out = gl::Compare::kLessEqual; return true;
    case ZCMP_EQUAL: *out = gl::Compare::kEqual; return true;
    case ZCMP_GREATER_EQUAL: *out = gl::Compare::kGreaterEqual; return true;
    case ZCMP_GREATER: *out = gl::Compare::kGreater; return true;
    default: return false;
  }
}

// The operation bits of a stage's colour or alpha flags; false when the
// flags name none (the operation is then left as it was).
bool OperationOf(uint32_t flags, gl::StageOp* op) {
  if (flags & STAGEOP_SELECT) *op = (flags & STAGEARG_TEXTURE) ? gl::StageOp::kSelectArg1 : gl::StageOp::kSelectArg2;
  else if (flags & STAGEOP_ADD) *op = gl::StageOp::kAdd;
  else if (flags & STAGEOP_ADD_SMOOTH) *op = gl::StageOp::kAddSmooth;
  else if (flags & STAGEOP_MODULATE) *op = gl::StageOp::kModulate;
  else if (flags & STAGEOP_MODULATE2X) *op = gl::StageOp::kModulate2x;
  else if (flags & STAGEOP_BLEND_TEXTURE_ALPHA) *op = gl::StageOp::kBlendTextureAlpha;
  else if (flags & STAGEOP_BLEND_DIFFUSE_ALPHA) *op = gl::StageOp::kBlendDiffuseAlpha;
  else if (flags & STAGEOP_BLEND_FACTOR_ALPHA) *op = gl::StageOp::kBlendFactorAlpha;
  else if (flags & STAGEOP_BLEND_CURRENT_ALPHA) *op = gl::StageOp::kBlendCurrentAlpha;
  else if (flags & STAGEOP_DISABLE) *op = gl::StageOp::kDisable;
  else return false;
  return true;
}

gl::StageCombiner CombinerOf(uint32_t flags, bool alpha, gl::StageCombiner c) {
  OperationOf(flags, &c.op);
  c.arg1 = gl::StageArg::kTexture;
  if (flags & STAGEARG_FACTOR) c.arg2 = gl::StageArg::kFactor;
  else if (flags & STAGEARG_DIFFUSE) c.arg2 = gl::StageArg::kDiffuse;
  else if (flags & STAGEARG_CURRENT) c.arg2 = gl::StageArg::kCurrent;
  const bool complement = alpha && (flags & STAGEARG_COMPLEMENT) != 0;
  c.complementArg1 = complement;
  c.complementArg2 = complement && c.arg2 == gl::StageArg::kCurrent;
  return c;
}

}  // namespace

void DirectX7Graphic::DeviceSetTransform(TransformKind kind, const Matrix4& matrix) {
  const gl::Transform t = kind == TransformKind::kWorld  ? gl::Transform::kWorld
                          : kind == TransformKind::kView ? gl::Transform::kView
                                                         : gl::Transform::kProjection;
  device_.SetTransform(t, &matrix.m[0][0]);
}

void DirectX7Graphic::DeviceSetViewport(const ViewportDesc& v) {
  device_.SetViewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height), v.minZ, v.maxZ);
}

void DirectX7Graphic::DeviceSetFillMode(int32_t mode) { device_.SetWireframe(mode == 2); }

void DirectX7Graphic::DeviceSetCullMode(int32_t mode) {
  device_.SetCull(mode == CULL_CCW ? gl::CullFaces::kCounterClockwise
                  : mode == CULL_CW ? gl::CullFaces::kClockwise
                                    : gl::CullFaces::kNone);
}

void DirectX7Graphic::DeviceSetZBias(int32_t bias) { device_.SetDepthBias(bias); }

void DirectX7Graphic::DeviceSetAlphaRef(uint8_t ref) { device_.SetAlphaTestFunction(gl::Compare::kGreater, ref); }

void DirectX7Graphic::DeviceSetTextureFactor(uint32_t colour) { device_.SetTextureFactor(colour); }

void DirectX7Graphic::DeviceSetBlendMode(int32_t mode) {
  using F = gl::BlendFactor;
  F s = F::kOne, d = F::kZero;
  switch (mode) {
    case BLEND_MODULATE: s = F::kDestColour; d = F::kZero; break;
    case BLEND_ADD: s = F::kOne; d = F::kOne; break;
    case BLEND_OPAQUE: s = F::kOne; d = F::kZero; break;
    case BLEND_ALPHA: s = F::kSrcAlpha; d = F::kInvSrcAlpha; break;
    case BLEND_ALPHA_ADD: s = F::kSrcAlpha; d = F::kOne; break;
    case BLEND_MODULATE2X: s = F::kDestColour; d = F::kSrcColour; break;
    case BLEND_INVERSE: s = F::kInvDestColour; d = F::kInvSrcColour; break;
    case BLEND_INVERSE_ADD: s = F::kInvDestColour; d = F::kOne; break;
    default: return;
  }
  device_.SetBlendFactors(s, d);
}

void DirectX7Graphic::DeviceSetClipping(bool on) { device_.SetClipping(on); }
void DirectX7Graphic::DeviceSetFogEnabled(bool on) { device_.SetFogEnabled(on); }
void DirectX7Graphic::DeviceSetLighting(bool on) { device_.SetLighting(on); }
void DirectX7Graphic::DeviceEnableLight(int index, bool on) { device_.EnableLight(index, on); }

void DirectX7Graphic::DeviceDefineLights(const LightSet& set) {
  for (int i = 0; i < set.UsedCount(); ++i) {
    const Light& l = set.lights[i];
    if (l.type != LIGHT_POINT && l.type != LIGHT_DIRECTIONAL) continue;
    gl::LightDesc d;
    d.directional = l.type == LIGHT_DIRECTIONAL;
    for (int c = 0; c < 3; ++c) {
      d.diffuse[c] = l.diffuse[c];
      d.ambient[c] = l.ambient[c];
      d.specular[c] = l.specular[c];
      d.position[c] = l.position[c];
      d.direction[c] = l.direction[c];
      d.attenuation[c] = l.attenuation[c];
    }
    d.diffuse[3] = d.ambient[3] = d.specular[3] = 0.0f;
    d.range = l.range;
    device_.SetLight(i, d);
  }
}

void DirectX7Graphic::ApplyZMode(const ZModeDesc& z, bool applyMode, bool applyCompare) {
  MaterialDesc& cache = appliedMaterial_;
  if (applyMode && z.mode != cache.depth.mode) {
    cache.depth.mode = z.mode;
    bool test = false, write = false, known = true;
    switch (z.mode) {
      case ZMODE_TEST_WRITE: test = true; write = true; break;
      case ZMODE_TEST_ONLY: test = true; break;
      case ZMODE_WRITE_ONLY: write = true; break;
      case ZMODE_OFF: break;
      default: known = false; break;
    }
    if (known) {
      if (test != depthTest_) {
        depthTest_ = test;
        device_.SetDepthTest(test);
      }
      if (write != depthWrite_) {
        depthWrite_ = write;
        device_.SetDepthWrite(write);
      }
    }
  }
  if (applyCompare && z.compare != cache.depth.compare) {
    cache.depth.compare = z.compare;
    gl::Compare compare;
    if (CompareOf(z.compare, &compare)) device_.SetDepthCompare(compare);
  }
}

void DirectX7Graphic::DeviceSetZMode(const ZModeDesc& z) {
  ApplyZMode(z, (z.apply & ZAPPLY_MODE) != 0, (z.apply & ZAPPLY_COMPARE) != 0);
}

void DirectX7Graphic::ApplyFog(const FogDesc& fog, bool force) {
  FogDesc& cache = fog_;
  if (force || (fog.mode & 0xF) != (cache.mode & 0xF)) {
    const gl::FogFormula formula = (fog.mode & FOGMODE_LINEAR)        ? gl::FogFormula::kLinear
                                   : (fog.mode & FOGMODE_EXPONENTIAL) ? gl::FogFormula::kExponential
                                                                      : gl::FogFormula::kNone;
    const bool rangeChanged = ((fog.mode ^ cache.mode) & FOGMODE_RANGE) != 0;
    if (fog.mode & FOGMODE_PIXEL)
      device_.SetFogMode(formula, true, (cache.mode & FOGMODE_RANGE) != 0);
    else if (fog.mode & FOGMODE_VERTEX)
      device_.SetFogMode(formula, false, (rangeChanged || force) ? (fog.mode & FOGMODE_RANGE) != 0
                                                                  : (cache.mode & FOGMODE_RANGE) != 0);
    cache.mode = fog.mode;
  }
  if (force || fog.colour != cache.colour) {
    cache.colour = fog.colour;
    device_.SetFogColour(fog.colour);
  }
  if (force || (fog.mode & FOGMODE_LINEAR)) {
    if (force || fog.start != cache.start) {
      cache.start = fog.start;
      device_.SetFogStart(fog.start);
    }
    if (force || fog.end != cache.end) {
      cache.end = fog.end;
      device_.SetFogEnd(fog.end);
    }
  }
  if (force || (fog.mode & FOGMODE_EXPONENTIAL)) {
    if (force || fog.density != cache.density) {
      cache.density = fog.density;
      device_.SetFogDensity(fog.density);
    }
  }
}

void DirectX7Graphic::DeviceSetFog(const FogDesc& fog) { ApplyFog(fog, false); }

void DirectX7Graphic::SetStageCombiners(const TextureStageDesc& stage, int32_t target, bool colour, bool alpha) {
  if (colour) {
    colourCombiner_[target] = CombinerOf(stage.colourFlags, false, colourCombiner_[target]);
    device_.SetStageColour(target, colourCombiner_[target]);
  }
  if (alpha) {
    alphaCombiner_[target] = CombinerOf(stage.alphaFlags, true, alphaCombiner_[target]);
    device_.SetStageAlpha(target, alphaCombiner_[target]);
  }
}

void DirectX7Graphic::SetStageSampling(const TextureStageDesc& stage, bool force) {
  const int32_t slot = stage.texture ? *stage.texture : -1;
  const uint32_t texture = TextureOfSlot(slot);
  if (force || texture != boundTexture_) {
    boundTexture_ = texture;
    device_.SetStageTexture(0, texture);
  }
  // Mip filter linear or point; the filter bit gives linear minification
  // and magnification (never anisotropic), without it they stay.
  const uint32_t f = stage.samplerFlags;
  gl::SamplerDesc s = sampler_;
  s.mip = (f & SAMPLER_LINEAR_MIP) ? gl::MipFilter::kLinear : gl::MipFilter::kPoint;
  s.lodBias = (f & SAMPLER_LOD_BIAS) ? stage.lodBias : 0.0f;
  if (f & SAMPLER_FILTER) s.linearMin = s.linearMag = true;
  s.anisotropic = false;
  s.wrapU = (f & SAMPLER_WRAP_U) != 0;
  s.wrapV = (f & SAMPLER_WRAP_V) != 0;
  const bool changed = s.mip != sampler_.mip || s.lodBias != sampler_.lodBias || s.linearMin != sampler_.linearMin ||
                       s.linearMag != sampler_.linearMag || s.wrapU != sampler_.wrapU || s.wrapV != sampler_.wrapV;
  if (force || changed) {
    sampler_ = s;
    device_.SetSampler(0, s);
  }
  // Coordinate generation with a two-coordinate transform and no texture
  // matrix.
  gl::TexCoordSource source = gl::TexCoordSource::kVertex;
  if (f & SAMPLER_GEN_NORMAL) source = gl::TexCoordSource::kCameraNormal;
  else if (f & SAMPLER_GEN_POSITION) source = gl::TexCoordSource::kCameraPosition;
  else if (f & SAMPLER_GEN_REFLECTION) source = gl::TexCoordSource::kCameraReflection;
  if (force || source != coordSource_) {
    coordSource_ = source;
    device_.SetTexCoordSource(0, source);
    device_.SetTextureMatrix(0, nullptr);
  }
}

void DirectX7Graphic::SetStage(TextureStageDesc& stage, bool whole) {
  // The device has one texture stage: a stage aimed elsewhere is skipped.
  if (stage.targetStage != 0) return;
  const TextureStageDesc& old = appliedMaterial_.stages[0];
  SetStageSampling(stage, whole);
  SetStageCombiners(stage, 0, whole || stage.colourFlags != old.colourFlags,
                    whole || stage.alphaFlags != old.alphaFlags);
  stage.stageSlot = 0;
  appliedMaterial_.stages[0] = stage;
}

void DirectX7Graphic::DeviceSetTextureStages(TextureStageDesc& stage) {
  // The combiners only, of the stage named by the record's first word.
  const int32_t target = stage.stageSlot;
  if (target < 0 || target > 1) return;
  TextureStageDesc& old = appliedMaterial_.stages[target];
  SetStageCombiners(stage, target, stage.colourFlags != old.colourFlags, stage.alphaFlags != old.alphaFlags);
  old.colourFlags = stage.colourFlags;
  old.alphaFlags = stage.alphaFlags;
}

void DirectX7Graphic::DeviceSetMaterialStage(TextureStageDesc& stage) { SetStage(stage, false); }

void DirectX7Graphic::ApplyMaterialStages(MaterialDesc& material, bool whole) {
  int32_t count = material.stageCount;
  if (count < 0) count = 0;
  if (count > kMaterialStages) count = kMaterialStages;
  const int32_t inUse = whole ? 0 : appliedMaterial_.stageCount;
  for (int32_t i = 0; i < (whole ? kMaterialStages : count); ++i) SetStage(material.stages[i], whole || i >= inUse);
  if (count == 0 && (whole || inUse > 0)) {
    // No stage: the texture stage is switched off.
    colourCombiner_[0].op = gl::StageOp::kDisable;
    device_.SetStageColour(0, colourCombiner_[0]);
    appliedMaterial_.stages[0].colourFlags = STAGEOP_DISABLE;
  }
  appliedMaterial_.stageCount = count;
}

void DirectX7Graphic::DeviceApplyMaterial(MaterialDesc& material) {
  SetTextureFactorCached(material.textureFactor);
  SetAlphaRefCached(material.alphaRef);
  SetBlendModeCached(material.blendMode);
  ApplyZMode(material.depth, true, true);
  SetCullModeCached(material.cullMode);
  if (material.flags != appliedFlags_) {
    appliedFlags_ = material.flags;
    appliedMaterial_.flags = material.flags;
    device_.SetAlphaTest((material.flags & MATFLAG_ALPHA_TEST) != 0);
  }
  ApplyMaterialStages(material, false);
}
