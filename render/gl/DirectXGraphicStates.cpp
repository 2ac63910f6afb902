// The renderer's state commands on the device: transforms, viewport, fill,
// cull, depth, blending, fog, texture stages, materials and lights. Each
// state goes to the device only when it differs from what was sent last.
#include <cstring>

#include "core/Log.h"
#include "platform/gl/GlPlatform.h"
#include "render/gl/DirectXGraphic.h"
#include "render/glstate/GlStateApply.h"

// Turns the renderer's device state commands into calls on device_, keeping a record of what was
// last sent so that most setters skip values that have not changed. appliedMaterial_ holds the
// depth mode, stage records, stage count and flags last applied, while fog_, sampler_,
// boundTexture_, coordSource_, the combiner arrays, depthTest_, depthWrite_ and the current
// program handles cache single device states. DeviceApplyMaterial is the main path: scalar states,
// then depth, the alpha-test flag, each texture stage through SetStage (sampling, coordinate
// source, combiners), then the pixel program. Transform changes only mark vertex constant groups
// stale, and PrepareVertexShader later binds the program and uploads only the stale groups the
// shader asks for.
void DirectXGraphic::DeviceSetTransform(TransformKind kind, const Matrix4& matrix) {
  constantsStale_[1] = true;
  // A world change also marks groups 3 and 6 stale, which PrepareVertexShader fills from the world
  // matrix's inverse and from the world matrix itself. Group 1, the world-view-projection product,
  // is marked for every kind.
  if (kind == TransformKind::kWorld) constantsStale_[3] = constantsStale_[6] = true;
  device_.SetTransform(glstate::TransformOf(kind), &matrix.m[0][0]);
}

void DirectXGraphic::DeviceSetViewport(const ViewportDesc& v) {
  device_.SetViewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height), v.minZ, v.maxZ);
}

// Only mode 2 means wireframe; any other value draws solid.
void DirectXGraphic::DeviceSetFillMode(int32_t mode) { device_.SetWireframe(mode == 2); }

void DirectXGraphic::DeviceSetCullMode(int32_t mode) {
  device_.SetCull(glstate::CullOf(mode));
}

void DirectXGraphic::DeviceSetZBias(int32_t bias) { device_.SetDepthBias(bias); }

void DirectXGraphic::DeviceSetAlphaRef(uint8_t ref) {
  // A pixel passes only when its alpha is strictly greater than ref. Whether the test is on at all
  // comes from MATFLAG_ALPHA_TEST in DeviceApplyMaterial.
  device_.SetAlphaTestFunction(gl::Compare::kGreater, ref);
}

void DirectXGraphic::DeviceSetTextureFactor(uint32_t colour) { device_.SetTextureFactor(colour); }

void DirectXGraphic::DeviceSetBlendMode(int32_t mode) {
  gl::BlendFactor s, d;
  // A mode that BlendFactorsOf cannot map leaves the device's blend factors as they were.
  if (glstate::BlendFactorsOf(mode, &s, &d)) device_.SetBlendFactors(s, d);
}

void DirectXGraphic::DeviceSetClipping(bool on) { device_.SetClipping(on); }
void DirectXGraphic::DeviceSetFogEnabled(bool on) { device_.SetFogEnabled(on); }
void DirectXGraphic::DeviceSetLighting(bool on) { device_.SetLighting(on); }
void DirectXGraphic::DeviceEnableLight(int index, bool on) { device_.EnableLight(index, on); }

void DirectXGraphic::DeviceDefineLights(const LightSet& set) { glstate::DefineLights(device_, set); }

void DirectXGraphic::ApplyZMode(const ZModeDesc& z, bool applyMode, bool applyCompare) {
  ZModeDesc& applied = appliedMaterial_.depth;
  if (applyMode && z.mode != applied.mode) {
    applied.mode = z.mode;
    bool test = false, write = false, known = true;
    switch (z.mode) {
      case ZMODE_TEST_WRITE: test = true; write = true; break;
      case ZMODE_TEST_ONLY: test = true; break;
      case ZMODE_WRITE_ONLY: write = true; break;
      case ZMODE_OFF: break;
      // An unknown mode is still recorded as applied, but it changes neither the depth test nor
      // the depth write.
      default: known = false; break;
    }
    if (known) {
      // Test and write are cached apart from the mode. Going from TEST_WRITE to TEST_ONLY, for
      // example, sends only SetDepthWrite(false).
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
  if (applyCompare && z.compare != applied.compare) {
    applied.compare = z.compare;
    gl::Compare compare;
    // The compare is recorded even when CompareOf cannot map it, so the same value is not tried
    // again on the next call.
    if (glstate::CompareOf(z.compare, profile_.alwaysNeverCompares, &compare)) device_.SetDepthCompare(compare);
  }
}

void DirectXGraphic::DeviceSetZMode(const ZModeDesc& z) {
  ApplyZMode(z, (z.apply & ZAPPLY_MODE) != 0, (z.apply & ZAPPLY_COMPARE) != 0);
}

void DirectXGraphic::ApplyFog(const FogDesc& fog, bool force) {
  FogDesc& cache = fog_;
  // Only the low four mode bits decide whether the formula is sent again; force sends it
  // regardless.
  if (force || (fog.mode & 0xF) != (cache.mode & 0xF)) {
    // Linear wins when both formula bits are set; with neither, the formula is kNone.
    const gl::FogFormula formula = (fog.mode & FOGMODE_LINEAR)        ? gl::FogFormula::kLinear
                                   : (fog.mode & FOGMODE_EXPONENTIAL) ? gl::FogFormula::kExponential
                                                                      : gl::FogFormula::kNone;
    const bool rangeChanged = ((fog.mode ^ cache.mode) & FOGMODE_RANGE) != 0;
    // A mode with neither the pixel nor the vertex bit sends no fog mode, yet it is still cached
    // below.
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
  // Start and end matter only to linear fog and density only to exponential fog, so each is sent
  // only while its formula is in the mode. The cache keeps the old value meanwhile, so a change
  // made under the other formula is sent once its own formula returns.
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

void DirectXGraphic::DeviceSetFog(const FogDesc& fog) { ApplyFog(fog, false); }

void DirectXGraphic::SetStageCombiners(const TextureStageDesc& stage, int32_t target, bool colour, bool alpha) {
  if (colour) {
    colourCombiner_[target] = glstate::CombinerOf(stage.colourFlags, false, colourCombiner_[target]);
    device_.SetStageColour(target, colourCombiner_[target]);
  }
  if (alpha) {
    alphaCombiner_[target] = glstate::CombinerOf(stage.alphaFlags, true, alphaCombiner_[target]);
    device_.SetStageAlpha(target, alphaCombiner_[target]);
  }
}

// Binds the stage's texture and rebuilds its sampler from samplerFlags, sending each only when it
// differs, then hands on to SetCoordinateSource; force sends every part.
void DirectXGraphic::SetStageSampling(const TextureStageDesc& stage, int32_t target, bool force) {
  // 1. The texture of the slot the record points at.
  const int32_t slot = stage.texture ? *stage.texture : -1;
  // A stage with no texture pointer looks up slot -1.
  const uint32_t texture = TextureOfSlot(slot);
  if (force || texture != boundTexture_[target]) {
    boundTexture_[target] = texture;
    device_.SetStageTexture(target, texture);
  }
  // 2-4. Filters, bias and addressing. Without the filter bit the filters
  // stay as they were.
  const uint32_t f = stage.samplerFlags;
  gl::SamplerDesc s = sampler_[target];
  s.mip = (f & SAMPLER_LINEAR_MIP) ? gl::MipFilter::kLinear : gl::MipFilter::kPoint;
  // The bias is set to zero, not kept, when SAMPLER_LOD_BIAS is clear.
  s.lodBias = (f & SAMPLER_LOD_BIAS) ? stage.lodBias : 0.0f;
  if (f & SAMPLER_FILTER) {
    s.linearMin = true;
    s.linearMag = true;
    s.anisotropic = (f & SAMPLER_ANISOTROPIC) != 0;
  }
  // The profile overrides the flag: without anisotropic support the bit is dropped even when
  // SAMPLER_ANISOTROPIC is set.
  if (!profile_.anisotropicFiltering) s.anisotropic = false;
  s.wrapU = (f & SAMPLER_WRAP_U) != 0;
  s.wrapV = (f & SAMPLER_WRAP_V) != 0;
  // Example: flags that newly add only SAMPLER_WRAP_U change wrapU alone, and one SetSampler call
  // follows; identical flags send nothing.
  const bool samplerChanged = s.mip != sampler_[target].mip || s.lodBias != sampler_[target].lodBias ||
                              s.linearMin != sampler_[target].linearMin ||
                              s.linearMag != sampler_[target].linearMag ||
                              s.anisotropic != sampler_[target].anisotropic ||
                              s.wrapU != sampler_[target].wrapU || s.wrapV != sampler_[target].wrapV;
  if (force || samplerChanged) {
    sampler_[target] = s;
    device_.SetSampler(target, s);
  }
  SetCoordinateSource(stage, target, force);
}

// When several generation bits are set, normal wins over position and position over reflection;
// with none, the vertex's own coordinates are used.
void DirectXGraphic::SetCoordinateSource(const TextureStageDesc& stage, int32_t target, bool force) {
  const TextureStageDesc& old = appliedMaterial_.stages[target];
  const uint32_t f = stage.samplerFlags;
  gl::TexCoordSource source = gl::TexCoordSource::kVertex;
  if (f & SAMPLER_GEN_NORMAL) source = gl::TexCoordSource::kCameraNormal;
  else if (f & SAMPLER_GEN_POSITION) source = gl::TexCoordSource::kCameraPosition;
  else if (f & SAMPLER_GEN_REFLECTION) source = gl::TexCoordSource::kCameraReflection;
  // On this path the texture matrix is cleared whenever the source is sent, and the reflection
  // matrix is never built.
  if (!profile_.reflectionMatrix) {
    // Generated with a two-coordinate transform and no texture matrix.
    if (force || source != coordSource_[target]) {
      coordSource_[target] = source;
      device_.SetTexCoordSource(target, source);
      device_.SetTextureMatrix(target, nullptr);
    }
    return;
  }
  // 5. Coordinate source and texture transform.
  const uint32_t gen = f & (SAMPLER_GEN_NORMAL | SAMPLER_GEN_POSITION | SAMPLER_GEN_REFLECTION);
  // The comparison is against the stage record last applied, which SetStage overwrites only after
  // this runs. A reflection stage always passes, so its matrix is rebuilt from the current view on
  // every call.
  if (force || gen != (old.samplerFlags & (SAMPLER_GEN_NORMAL | SAMPLER_GEN_POSITION | SAMPLER_GEN_REFLECTION)) ||
      (gen & SAMPLER_GEN_REFLECTION)) {
    if (force || source != coordSource_[target]) {
      coordSource_[target] = source;
      device_.SetTexCoordSource(target, source);
    }
    if (source == gl::TexCoordSource::kCameraReflection) {
      reflection_ = true;
      UpdateReflectionMatrix();
      device_.SetTextureMatrix(target, &textureMatrix_.m[0][0]);
    } else {
      device_.SetTextureMatrix(target, nullptr);
    }
  }
}

// Applies one stage record to device stage target: sampling first, then the combiners whose flag
// words changed (all of them when whole), then stores the record as applied.
void DirectXGraphic::SetStage(TextureStageDesc& stage, int32_t target, bool whole) {
  // A stage aimed past the device's stages is skipped.
  if (target < 0 || target >= profile_.stages) return;
  const TextureStageDesc& old = appliedMaterial_.stages[target];
  SetStageSampling(stage, target, whole);
  SetStageCombiners(stage, target, whole || stage.colourFlags != old.colourFlags,
                    whole || stage.alphaFlags != old.alphaFlags);
  // The caller's record is changed too: stageSlot now names the device stage it went to.
  stage.stageSlot = target;
  appliedMaterial_.stages[target] = stage;
}

// Only the colour op of this one stage is turned off; ApplyMaterialStages calls this at the first
// stage past the material's count.
void DirectXGraphic::DisableStage(int32_t target) {
  if (target < 0 || target >= profile_.stages) return;
  colourCombiner_[target].op = gl::StageOp::kDisable;
  device_.SetStageColour(target, colourCombiner_[target]);
  // Recording STAGEOP_DISABLE makes the next SetStage on this target see changed colour flags and
  // send its combiner again.
  appliedMaterial_.stages[target].colourFlags = STAGEOP_DISABLE;
}

void DirectXGraphic::DeviceSetTextureStages(TextureStageDesc& stage) {
  // The combiners only, of the stage named by the record's first word.
  const int32_t target = stage.stageSlot;
  // Only stages 0 and 1 are accepted here, whatever profile_.stages allows.
  if (target < 0 || target > 1) return;
  TextureStageDesc& old = appliedMaterial_.stages[target];
  const bool colour = stage.colourFlags != old.colourFlags;
  const bool alpha = stage.alphaFlags != old.alphaFlags;
  SetStageCombiners(stage, target, colour, alpha);
  // Only the flag words are stored; the sampling part of the applied record is left as it was.
  old.colourFlags = stage.colourFlags;
  old.alphaFlags = stage.alphaFlags;
}

void DirectXGraphic::DeviceSetMaterialStage(TextureStageDesc& stage) {
  SetStage(stage, stage.targetStage, false);
}

// The count is clamped to 0..kMaterialStages and compared with the count applied last. Fewer
// stages disables the first unused one, more sends the new ones whole, and the same count sends
// only differences. Example: applied 1, new 3 gives stage 0 by difference and stages 1 and 2
// whole.
void DirectXGraphic::ApplyMaterialStages(MaterialDesc& material, bool whole) {
  int32_t count = material.stageCount;
  if (count < 0) count = 0;
  if (count > kMaterialStages) count = kMaterialStages;
  const int32_t inUse = whole ? 0 : appliedMaterial_.stageCount;
  if (whole) {
    // A whole apply sends every record in the array, including those past count, before disabling
    // stage count.
    for (int32_t i = 0; i < kMaterialStages; ++i) SetStage(material.stages[i], material.stages[i].targetStage, true);
    if (count < kMaterialStages) DisableStage(count);
  } else if (count < inUse) {
    DisableStage(count);
    for (int32_t i = 0; i < count; ++i) SetStage(material.stages[i], material.stages[i].targetStage, false);
  } else if (count > inUse) {
    for (int32_t i = 0; i < inUse; ++i) SetStage(material.stages[i], material.stages[i].targetStage, false);
    for (int32_t i = inUse; i < count; ++i) SetStage(material.stages[i], material.stages[i].targetStage, true);
  } else {
    for (int32_t i = 0; i < count; ++i) SetStage(material.stages[i], material.stages[i].targetStage, false);
  }
  appliedMaterial_.stageCount = count;
}

void DirectXGraphic::DeviceApplyMaterial(MaterialDesc& material) {
  SetTextureFactorCached(material.textureFactor);
  SetAlphaRefCached(material.alphaRef);
  SetBlendModeCached(material.blendMode);
  ApplyZMode(material.depth, true, true);
  SetCullModeCached(material.cullMode);
  // Only the alpha-test bit of the flags reaches the device; both cached copies are updated so
  // later comparisons agree.
  if (material.flags != appliedFlags_) {
    appliedFlags_ = material.flags;
    appliedMaterial_.flags = material.flags;
    device_.SetAlphaTest((material.flags & MATFLAG_ALPHA_TEST) != 0);
  }
  ApplyMaterialStages(material, false);
  // The material's pixel shader replaces the stages' combiners; a material
  // without one goes back to them.
  const uint32_t shader = material.pixelShader ? material.pixelShader->handle : 0;
  // Handle 0 unbinds the program. A pixel shader that failed to build also has handle 0, so it
  // acts as no shader.
  if (shader != currentPixelShader_) {
    currentPixelShader_ = shader;
    device_.SetPixelProgram(shader);
  }
}

void DirectXGraphic::UpdateReflectionMatrix() {
  // The inverse of the view matrix without its translation: reflection
  // vectors in camera space back into world space.
  GraphicCommand query{GC_GetViewMatrix, nullptr, nullptr};
  Execute(&query);
  const Matrix4* view = static_cast<const Matrix4*>(query.data);
  Matrix4 m;
  if (view) {
    Matrix4 rotation = *view;
    // With row vectors the translation sits in row 3; zeroing it keeps reflection directions from
    // being shifted.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    // A view that cannot be inverted gives a default-constructed matrix.
    if (!InvertAffineMatrix(&m, rotation)) m = Matrix4();
  }
  textureMatrix_ = m;
}

void DirectXGraphic::DeviceCreateVertexShader(VertexShaderDesc& shader) {
  std::string error;
  const uint32_t program = device_.CreateVertexProgram(shader.source, &error);
  // Only an assembled shader is ever bound by PrepareVertexShader.
  if (program) {
    shader.kind = VSKIND_ASSEMBLED;
    shader.handle = program;
    return;
  }
  // A shader this device cannot run draws with fixed-function processing
  // of its vertex format.
  Log("DirectXGraphic : vertex shader not made (%s); fixed-function processing used\n", error.c_str());
  shader.kind = VSKIND_FIXED;
  // handle now holds the vertex format, not a program; PrepareVertexShader never binds it because
  // kind is not VSKIND_ASSEMBLED.
  shader.handle = shader.vertexFormat;
}

void DirectXGraphic::DeviceDeleteVertexShader(VertexShaderDesc& shader) {
  // Unbinding first keeps currentProgram_ from naming a deleted program.
  if (shader.handle == currentProgram_) {
    currentProgram_ = 0;
    device_.SetVertexProgram(0);
  }
  device_.DeleteVertexProgram(shader.handle);
}

void DirectXGraphic::DeviceSetVertexShaderConstants(const ShaderConstantRequest& request) {
  device_.SetVertexConstants(request.first, request.data, request.count);
}

namespace {

// a x b for row-vector 4x4 matrices.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// The four registers of a matrix's transpose (its columns).
void Columns(const Matrix4& m, float out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

}  // namespace

// Binds the shader's program (0 for none or fixed-function) and uploads each group the shader asks
// for, meaning a nonzero shader->constants[group - 1], that is also stale. Register layout: group
// 1 at 0-3, 2 at 4, 3 at 5-8, 4 at 9 and 6 at 11-14.
void DirectXGraphic::PrepareVertexShader(const VertexShaderDesc* shader) {
  const bool assembled = shader && shader->kind == VSKIND_ASSEMBLED && shader->handle != 0;
  const uint32_t program = assembled ? shader->handle : 0;
  if (program != currentProgram_) {
    currentProgram_ = program;
    device_.SetVertexProgram(program);
  }
  if (!assembled) return;
  auto asked = [&](int group) { return shader->constants[group - 1] != 0 && constantsStale_[group]; };
  const Matrix4& world = Transforms().Top();
  float registers[16];
  if (asked(1)) {
    GraphicCommand view{GC_GetViewMatrix, nullptr, nullptr};
    GraphicCommand projection{GC_GetProjectionMatrix, nullptr, nullptr};
    Execute(&view);
    Execute(&projection);
    // World times view times projection in row-vector order. A missing view or projection is
    // skipped, so with neither the world matrix alone is uploaded.
    Matrix4 m = world;
    if (view.data) m = Multiply(m, *static_cast<const Matrix4*>(view.data));
    if (projection.data) m = Multiply(m, *static_cast<const Matrix4*>(projection.data));
    Columns(m, registers);
    device_.SetVertexConstants(0, registers, 4);
    constantsStale_[1] = false;
  }
  if (asked(2)) {
    const float v[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    device_.SetVertexConstants(4, v, 1);
    constantsStale_[2] = false;
  }
  if (asked(3)) {
    Matrix4 inverse;
    InvertAffineMatrix(&inverse, world);
    Columns(inverse, registers);
    device_.SetVertexConstants(5, registers, 4);
    constantsStale_[3] = false;
  }
  if (asked(4)) {
    const float v[4] = {0.0f, 0.5f, 1.0f, -1.0f};
    device_.SetVertexConstants(9, v, 1);
    constantsStale_[4] = false;
  }
  if (asked(6)) {
    Columns(world, registers);
    device_.SetVertexConstants(11, registers, 4);
    constantsStale_[6] = false;
  }
}

void DirectXGraphic::DeviceCreatePixelShader(PixelShaderDesc& shader) {
  std::string error;
  shader.handle = device_.CreatePixelProgram(shader.source, &error);
  // A shader this device cannot run leaves the material on its stages.
  if (shader.handle == 0) Log("DirectXGraphic : pixel shader not made (%s)\n", error.c_str());
}

void DirectXGraphic::DeviceDeletePixelShader(PixelShaderDesc& shader) {
  // Unbinding first keeps currentPixelShader_ from naming a deleted program.
  if (shader.handle == currentPixelShader_) {
    currentPixelShader_ = 0;
    device_.SetPixelProgram(0);
  }
  device_.DeletePixelProgram(shader.handle);
}

