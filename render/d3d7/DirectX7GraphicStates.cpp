// The DirectX 7 build's state commands on the device: transforms, viewport,
// fill, cull, depth, blending, fog, the one texture stage, materials and
// lights. Each state goes to the device only when it differs from what was
// sent last.
#include "core/Log.h"
#include "render/d3d7/DirectX7Graphic.h"
#include "render/glstate/GlStateApply.h"

void DirectX7Graphic::DeviceSetTransform(TransformKind kind, const Matrix4& matrix) {
  device_.SetTransform(glstate::TransformOf(kind), &matrix.m[0][0]);
}

void DirectX7Graphic::DeviceSetViewport(const ViewportDesc& v) {
  device_.SetViewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height), v.minZ, v.maxZ);
}

// Mode 2 alone turns wireframe on; every other value fills.
void DirectX7Graphic::DeviceSetFillMode(int32_t mode) { device_.SetWireframe(mode == 2); }

void DirectX7Graphic::DeviceSetCullMode(int32_t mode) {
  device_.SetCull(glstate::CullOf(mode));
}

void DirectX7Graphic::DeviceSetZBias(int32_t bias) { device_.SetDepthBias(bias); }

// The test keeps pixels whose alpha is strictly greater than ref, so a ref of 0 drops only pixels
// with alpha 0.
void DirectX7Graphic::DeviceSetAlphaRef(uint8_t ref) { device_.SetAlphaTestFunction(gl::Compare::kGreater, ref); }

void DirectX7Graphic::DeviceSetTextureFactor(uint32_t colour) { device_.SetTextureFactor(colour); }

void DirectX7Graphic::DeviceSetBlendMode(int32_t mode) {
  gl::BlendFactor s, d;
  // A mode that BlendFactorsOf does not map leaves the device's current factors as they were.
  if (glstate::BlendFactorsOf(mode, &s, &d)) device_.SetBlendFactors(s, d);
}

void DirectX7Graphic::DeviceSetClipping(bool on) { device_.SetClipping(on); }
void DirectX7Graphic::DeviceSetFogEnabled(bool on) { device_.SetFogEnabled(on); }
void DirectX7Graphic::DeviceSetLighting(bool on) { device_.SetLighting(on); }
void DirectX7Graphic::DeviceEnableLight(int index, bool on) { device_.EnableLight(index, on); }

void DirectX7Graphic::DeviceDefineLights(const LightSet& set) { glstate::DefineLights(device_, set); }

void DirectX7Graphic::ApplyZMode(const ZModeDesc& z, bool applyMode, bool applyCompare) {
  // The applied material's depth record and the cached test and write flags go in as the state
  // last sent.
  glstate::ApplyZMode(device_, {appliedMaterial_.depth, depthTest_, depthWrite_}, z, applyMode, applyCompare, false);
}

void DirectX7Graphic::DeviceSetZMode(const ZModeDesc& z) {
  ApplyZMode(z, (z.apply & ZAPPLY_MODE) != 0, (z.apply & ZAPPLY_COMPARE) != 0);
}

void DirectX7Graphic::ApplyFog(const FogDesc& fog, bool force) { glstate::ApplyFog(device_, fog_, fog, force); }

// This call does not force, so only fog settings that differ from fog_ go out; ApplyStartStates
// calls ApplyFog with force set instead.
void DirectX7Graphic::DeviceSetFog(const FogDesc& fog) { ApplyFog(fog, false); }

void DirectX7Graphic::SetStageCombiners(const TextureStageDesc& stage, int32_t target, bool colour, bool alpha) {
  glstate::SetStageCombiners(device_, stage, target, colour, alpha, colourCombiner_, alphaCombiner_);
}

void DirectX7Graphic::SetStageSampling(const TextureStageDesc& stage, bool force) {
  // No texture pointer gives slot -1, which TextureOfSlot turns into 0, so the stage is bound to
  // texture 0, as a released slot also gives.
  const int32_t slot = stage.texture ? *stage.texture : -1;
  const uint32_t texture = TextureOfSlot(slot);
  if (force || texture != boundTexture_) {
    boundTexture_ = texture;
    device_.SetStageTexture(0, texture);
  }
  // Mip filter linear or point; the filter bit gives linear minification
  // and magnification (never anisotropic), without it they stay.
  const uint32_t f = stage.samplerFlags;
  // Starting from the cached sampler keeps the fields not set here, such as its anisotropy limit.
  gl::SamplerDesc s = sampler_;
  s.mip = (f & SAMPLER_LINEAR_MIP) ? gl::MipFilter::kLinear : gl::MipFilter::kPoint;
  s.lodBias = (f & SAMPLER_LOD_BIAS) ? stage.lodBias : 0.0f;
  if (f & SAMPLER_FILTER) s.linearMin = s.linearMag = true;
  s.anisotropic = false;
  s.wrapU = (f & SAMPLER_WRAP_U) != 0;
  s.wrapV = (f & SAMPLER_WRAP_V) != 0;
  // Only the six fields set from the flags are compared; force sends the sampler even when none of
  // them differs.
  const bool changed = s.mip != sampler_.mip || s.lodBias != sampler_.lodBias || s.linearMin != sampler_.linearMin ||
                       s.linearMag != sampler_.linearMag || s.wrapU != sampler_.wrapU || s.wrapV != sampler_.wrapV;
  if (force || changed) {
    sampler_ = s;
    device_.SetSampler(0, s);
  }
  // Coordinate generation with a two-coordinate transform and no texture
  // matrix.
  gl::TexCoordSource source = gl::TexCoordSource::kVertex;
  // When several generation bits are set, normal wins over position and position over reflection;
  // with none the vertex's own coordinates are used.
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
  // old is read before the stage is stored below, so each combiner is resent only when its flags
  // differ from the stage applied last, unless whole forces both.
  const TextureStageDesc& old = appliedMaterial_.stages[0];
  SetStageSampling(stage, whole);
  SetStageCombiners(stage, 0, whole || stage.colourFlags != old.colourFlags,
                    whole || stage.alphaFlags != old.alphaFlags);
  stage.stageSlot = 0;
  // Storing the stage, marked with stageSlot 0, makes it the record that the next SetStage and
  // DeviceSetTextureStages compare with.
  appliedMaterial_.stages[0] = stage;
}

void DirectX7Graphic::DeviceSetTextureStages(TextureStageDesc& stage) {
  // The combiners only, of the stage named by the record's first word.
  const int32_t target = stage.stageSlot;
  if (target < 0 || target > 1) return;
  TextureStageDesc& old = appliedMaterial_.stages[target];
  SetStageCombiners(stage, target, stage.colourFlags != old.colourFlags, stage.alphaFlags != old.alphaFlags);
  // Only the two flag words are copied into the applied stage; its texture and sampling stay as
  // SetStage left them.
  old.colourFlags = stage.colourFlags;
  old.alphaFlags = stage.alphaFlags;
}

void DirectX7Graphic::DeviceSetMaterialStage(TextureStageDesc& stage) { SetStage(stage, false); }

void DirectX7Graphic::ApplyMaterialStages(MaterialDesc& material, bool whole) {
  int32_t count = material.stageCount;
  // A negative count counts as 0 and one above kMaterialStages as kMaterialStages.
  if (count < 0) count = 0;
  if (count > kMaterialStages) count = kMaterialStages;
  // Stages at or past the count applied last are forced whole; e.g. after a one-stage material,
  // stage 1 of a two-stage one is forced while stage 0 is compared.
  const int32_t inUse = whole ? 0 : appliedMaterial_.stageCount;
  // With whole the loop covers every stage slot, not only count, and SetStage drops any stage not
  // aimed at stage 0.
  for (int32_t i = 0; i < (whole ? kMaterialStages : count); ++i) SetStage(material.stages[i], whole || i >= inUse);
  // The disable goes out only if stages were in use or whole is set, and the applied flags then
  // read STAGEOP_DISABLE, so the next stage's colour combiner is compared against the disabled
  // state.
  if (count == 0 && (whole || inUse > 0)) {
    // No stage: the texture stage is switched off.
    colourCombiner_[0].op = gl::StageOp::kDisable;
    device_.SetStageColour(0, colourCombiner_[0]);
    appliedMaterial_.stages[0].colourFlags = STAGEOP_DISABLE;
  }
  appliedMaterial_.stageCount = count;
}

void DirectX7Graphic::DeviceApplyMaterial(MaterialDesc& material) {
  // The cached setters send each state only when it changed; depth is applied with both mode and
  // compare on every call.
  SetTextureFactorCached(material.textureFactor);
  SetAlphaRefCached(material.alphaRef);
  SetBlendModeCached(material.blendMode);
  ApplyZMode(material.depth, true, true);
  SetCullModeCached(material.cullMode);
  // The alpha-test switch is sent only when the flag word as a whole changed; appliedFlags_ and
  // the applied material both keep the new word.
  if (material.flags != appliedFlags_) {
    appliedFlags_ = material.flags;
    appliedMaterial_.flags = material.flags;
    device_.SetAlphaTest((material.flags & MATFLAG_ALPHA_TEST) != 0);
  }
  // Stages come last and are compared, not forced, against the stages applied before.
  ApplyMaterialStages(material, false);
}
