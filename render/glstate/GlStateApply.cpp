// The render-state records of the renderer interface in gl::Device terms.
#include "render/glstate/GlStateApply.h"

namespace glstate {

namespace {

// The operation bits of a stage's colour or alpha flags; false when the
// flags name none (the operation is then left as it was).
bool OperationOf(uint32_t flags, gl::StageOp* op) {
  // The bits are tested in this order, so flags naming several operations take the first match.
  // Select picks argument 1 (the texture) when STAGEARG_TEXTURE is set, else argument 2.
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

}  // namespace

// Any kind other than world or view maps to projection.
gl::Transform TransformOf(TransformKind kind) {
  return kind == TransformKind::kWorld  ? gl::Transform::kWorld
         : kind == TransformKind::kView ? gl::Transform::kView
                                        : gl::Transform::kProjection;
}

gl::CullFaces CullOf(int32_t mode) {
  // Modes other than the two named ones cull nothing.
  return mode == CULL_CCW ? gl::CullFaces::kCounterClockwise
         : mode == CULL_CW ? gl::CullFaces::kClockwise
                           : gl::CullFaces::kNone;
}

bool BlendFactorsOf(int32_t mode, gl::BlendFactor* source, gl::BlendFactor* destination) {
  using F = gl::BlendFactor;
  F s = F::kOne, d = F::kZero;
  // Unknown modes return before the writes, so the outputs change only on success.
  switch (mode) {
    case BLEND_MODULATE: s = F::kDestColour; d = F::kZero; break;
    case BLEND_ADD: s = F::kOne; d = F::kOne; break;
    case BLEND_OPAQUE: s = F::kOne; d = F::kZero; break;
    case BLEND_ALPHA: s = F::kSrcAlpha; d = F::kInvSrcAlpha; break;
    case BLEND_ALPHA_ADD: s = F::kSrcAlpha; d = F::kOne; break;
    case BLEND_MODULATE2X: s = F::kDestColour; d = F::kSrcColour; break;
    case BLEND_INVERSE: s = F::kInvDestColour; d = F::kInvSrcColour; break;
    case BLEND_INVERSE_ADD: s = F::kInvDestColour; d = F::kOne; break;
    default: return false;
  }
  *source = s;
  *destination = d;
  return true;
}

bool CompareOf(int32_t compare, bool withAlwaysNever, gl::Compare* out) {
  switch (compare) {
    case ZCMP_LESS: *out = gl::Compare::kLess; return true;
    case ZCMP_LESS_EQUAL: *out = gl::Compare::kLessEqual; return true;
    case ZCMP_EQUAL: *out = gl::Compare::kEqual; return true;
    case ZCMP_GREATER_EQUAL: *out = gl::Compare::kGreaterEqual; return true;
    case ZCMP_GREATER: *out = gl::Compare::kGreater; return true;
    // Always and never still write *out even when withAlwaysNever is false. A false return
    // therefore does not promise that *out is unchanged.
    case ZCMP_ALWAYS: *out = gl::Compare::kAlways; return withAlwaysNever;
    case ZCMP_NEVER: *out = gl::Compare::kNever; return withAlwaysNever;
    default: return false;
  }
}

// c is the stage's previous combiner taken by value. The operation stays as it was when the flags
// name none, and arg2 changes only when the factor, diffuse or current bit is set, tested in that
// order.
gl::StageCombiner CombinerOf(uint32_t flags, bool alpha, gl::StageCombiner c) {
  OperationOf(flags, &c.op);
  // Argument 1 is always the texture, whatever the flags say.
  c.arg1 = gl::StageArg::kTexture;
  if (flags & STAGEARG_FACTOR) c.arg2 = gl::StageArg::kFactor;
  else if (flags & STAGEARG_DIFFUSE) c.arg2 = gl::StageArg::kDiffuse;
  else if (flags & STAGEARG_CURRENT) c.arg2 = gl::StageArg::kCurrent;
  // Complementing applies only to the alpha combiner.
  const bool complement = alpha && (flags & STAGEARG_COMPLEMENT) != 0;
  c.complementArg1 = complement;
  // Argument 2 is complemented only when it is the current value, including a kCurrent kept from
  // the previous combiner when these flags name no argument 2.
  c.complementArg2 = complement && c.arg2 == gl::StageArg::kCurrent;
  return c;
}

// Device light slot i follows the set's index i, so a skipped light leaves its slot as it was
// instead of moving later lights down.
void DefineLights(gl::Device& device, const LightSet& set) {
  for (int i = 0; i < set.UsedCount(); ++i) {
    const Light& l = set.lights[i];
    if (l.type != LIGHT_POINT && l.type != LIGHT_DIRECTIONAL) continue;  // not a valid light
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
    // Only three colour channels come from the light; the alpha of each colour is set to 0.
    d.diffuse[3] = d.ambient[3] = d.specular[3] = 0.0f;
    d.range = l.range;
    device.SetLight(i, d);
  }
}

}  // namespace glstate
