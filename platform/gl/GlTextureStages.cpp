// The device's texture stages: textures, combiners, samplers, coordinate
// generation and texture matrices. A stage whose colour operation is
// "disable" ends the cascade: it and every stage after it are off.
#include "platform/gl/GlApi.h"
#include "platform/gl/GlDevice.h"

namespace gl {

namespace {

// Values outside the enum fall back to the previous stage's result.
GLenum Source(StageArg arg) {
  switch (arg) {
    case StageArg::kTexture: return GL_TEXTURE;
    case StageArg::kDiffuse: return GL_PRIMARY_COLOR;
    case StageArg::kCurrent: return GL_PREVIOUS;
    case StageArg::kFactor: return GL_CONSTANT;
  }
  return GL_PREVIOUS;
}

// The alpha combiner always reads alpha. alphaOfColour lets the RGB combiner read a source's alpha
// as its interpolation weight. complement selects the one-minus form.
GLenum Operand(bool alpha, bool complement, bool alphaOfColour = false) {
  if (alpha || alphaOfColour) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

}  // namespace

void Device::SetStageTexture(int stage, uint32_t texture) {
  if (stage < 0 || stage >= kStages) return;
  if (!context_) return;
  Touch();
  stageTexture_[stage] = texture;
  // Binding comes before ApplyStage, because ApplyStage uses stageCube_, set while binding, to
  // choose between the cube and 2D targets.
  BindStageTexture(stage);
  ApplyStage(stage);
}

// Binds the stage's texture to its unit: a cube texture to the cube target,
// any other (or the white stand-in) to the 2D one.
void Device::BindStageTexture(int stage) {
  const uint32_t texture = stageTexture_[stage];
  // Zero never counts as a cube, so IsCube is only asked about real textures.
  stageCube_[stage] = texture && IsCube(texture);
  glActiveTexture(GLenum(GL_TEXTURE0 + stage));
  if (stageCube_[stage])
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  else
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
  // Every function here sets unit 0 back as the active unit before it returns.
  glActiveTexture(GL_TEXTURE0);
}

void Device::SetStageColour(int stage, const StageCombiner& combiner) {
  if (stage < 0 || stage >= kStages) return;
  if (!context_) return;
  Touch();
  stageColour_[stage] = combiner;
  // Every stage is reapplied, because changing one colour operation can turn off, or turn back on,
  // all the stages after it.
  for (int s = 0; s < kStages; ++s) ApplyStage(s);
}

void Device::SetStageAlpha(int stage, const StageCombiner& combiner) {
  if (stage < 0 || stage >= kStages) return;
  if (!context_) return;
  Touch();
  stageAlpha_[stage] = combiner;
  // Alpha operations do not take part in the cascade, so only this stage needs updating.
  ApplyStage(stage);
}

void Device::ApplyStage(int stage) {
  // The stage is off if any stage up to and including it has a disabled colour operation. For
  // example, with stage 1 disabled, stage 0 stays on and stages 1 and above go off.
  bool on = true;
  for (int s = 0; s <= stage; ++s)
    if (stageColour_[s].op == StageOp::kDisable) on = false;
  glActiveTexture(GLenum(GL_TEXTURE0 + stage));
  stageEnabled_[stage] = on;
  // At most one of the 2D and cube targets is enabled, and an off stage has both disabled.
  if (on && stageCube_[stage]) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
  } else {
    glDisable(GL_TEXTURE_CUBE_MAP);
    on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
  }
  // An off stage keeps its old combiner settings. These are written again once a SetStageColour
  // call turns it back on.
  if (on) {
    ApplyCombiner(stage, false, stageColour_[stage]);
    ApplyCombiner(stage, true, stageAlpha_[stage]);
  }
  glActiveTexture(GL_TEXTURE0);
}

// One combiner of the active unit. The mapping of operations:
//   select arg1 / arg2      replace
//   add, modulate           add, modulate
//   modulate 2x             modulate, scaled by 2
//   smooth add              arg1 + arg2 x (1 - arg1) (modulate-add where
//                           the driver has it, else add)
//   blend by an alpha       interpolate arg1, arg2 by that alpha
void Device::ApplyCombiner(int stage, bool alpha, const StageCombiner& c) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src[3] = {GLenum(alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB),
                         GLenum(alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB),
                         GLenum(alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB)};
  const GLenum operand[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                             GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                             GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  auto arg = [&](int slot, StageArg a, bool complement, bool alphaOfColour = false) {
    glTexEnvi(GL_TEXTURE_ENV, src[slot], GLint(Source(a)));
    glTexEnvi(GL_TEXTURE_ENV, operand[slot], GLint(Operand(alpha, complement, alphaOfColour)));
  };
  // The scale goes back to 1 on every call, so a previous modulate 2x does not carry over.
  glTexEnvf(GL_TEXTURE_ENV, scale, 1.0f);
  StageOp op = c.op;
  // A disabled alpha operation passes the alpha on.
  if (alpha && op == StageOp::kDisable) {
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
    arg(0, StageArg::kCurrent, false);
    return;
  }
  switch (op) {
    // Through ApplyStage, a disabled colour operation never gets here, because its stage is off.
    case StageOp::kDisable:
    case StageOp::kSelectArg1:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, c.arg1, c.complementArg1);
      break;
    case StageOp::kSelectArg2:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, c.arg2, c.complementArg2);
      break;
    case StageOp::kAdd:
    case StageOp::kModulate:
    case StageOp::kModulate2x:
      glTexEnvi(GL_TEXTURE_ENV, combine, op == StageOp::kAdd ? GL_ADD : GL_MODULATE);
      arg(0, c.arg1, c.complementArg1);
      arg(1, c.arg2, c.complementArg2);
      // For example, 0.6 x 0.5 x 2 gives 0.6.
      if (op == StageOp::kModulate2x) glTexEnvf(GL_TEXTURE_ENV, scale, 2.0f);
      break;
    case StageOp::kAddSmooth:
      // This combine computes source 0 x source 2 + source 1. Complementing arg1 into source 2
      // gives arg1 + arg2 x (1 - arg1): with arg1 0.25 and arg2 0.5, that is 0.25 + 0.5 x 0.75 =
      // 0.625, where plain add would give 0.75.
      if (properties_.modulateAdd) {
        // arg2 x (1 - arg1) + arg1
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE_ADD_ATI);
        arg(0, c.arg2, c.complementArg2);
        arg(2, c.arg1, !c.complementArg1);
        arg(1, c.arg1, c.complementArg1);
      } else {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
        arg(0, c.arg1, c.complementArg1);
        arg(1, c.arg2, c.complementArg2);
      }
      break;
    case StageOp::kBlendTextureAlpha:
    case StageOp::kBlendDiffuseAlpha:
    case StageOp::kBlendFactorAlpha:
    case StageOp::kBlendCurrentAlpha: {
      // arg1 x alpha + arg2 x (1 - alpha)
      const StageArg by = op == StageOp::kBlendTextureAlpha   ? StageArg::kTexture
                          : op == StageOp::kBlendDiffuseAlpha ? StageArg::kDiffuse
                          : op == StageOp::kBlendFactorAlpha  ? StageArg::kFactor
                                                              : StageArg::kCurrent;
      // Interpolate computes source 0 x source 2 + source 1 x (1 - source 2). For example, an
      // alpha of 0.25 gives 0.25 x arg1 + 0.75 x arg2.
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
      arg(0, c.arg1, c.complementArg1);
      arg(1, c.arg2, c.complementArg2);
      // Source 2 always reads alpha, even in the colour combiner.
      arg(2, by, false, true);
      break;
    }
  }
}

void Device::SetSampler(int stage, const SamplerDesc& s) {
  // A stage whose sampler object is zero is ignored.
  if (stage < 0 || stage >= kStages || !samplers_[stage]) return;
  if (!context_) return;
  Touch();
  const GLuint sampler = samplers_[stage];
  GLenum minFilter = s.linearMin ? GL_LINEAR : GL_NEAREST;
  // With no mip filter, the min filter uses no mipmaps. Linear min with linear mip gives
  // LINEAR_MIPMAP_LINEAR.
  if (s.mip == MipFilter::kPoint)
    minFilter = s.linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else if (s.mip == MipFilter::kLinear)
    minFilter = s.linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.linearMag ? GL_LINEAR : GL_NEAREST);
  // Anisotropy is set only where the driver offers it. It is clamped to between 1 and the driver's
  // maximum: a request for 16 with a maximum of 8 gives 8, and a non-anisotropic sampler gives 1.
  if (properties_.maxAnisotropy > 0.0f) {
    float a = s.anisotropic ? s.maxAnisotropy : 1.0f;
    if (a < 1.0f) a = 1.0f;
    if (a > properties_.maxAnisotropy) a = properties_.maxAnisotropy;
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
  }
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, s.lodBias);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, s.wrapU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, s.wrapV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

void Device::SetTexCoordSource(int stage, TexCoordSource source) {
  if (stage < 0 || stage >= kStages) return;
  if (!context_) return;
  Touch();
  glActiveTexture(GLenum(GL_TEXTURE0 + stage));
  const GLenum coords[3] = {GL_S, GL_T, GL_R};
  const GLenum enables[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
  // Mode 0 means vertex coordinates. It turns off generation for S, T and R, and Q is never
  // touched.
  GLint mode = 0;
  switch (source) {
    case TexCoordSource::kVertex: mode = 0; break;
    case TexCoordSource::kCameraNormal: mode = GL_NORMAL_MAP; break;
    case TexCoordSource::kCameraPosition: mode = GL_EYE_LINEAR; break;
    case TexCoordSource::kCameraReflection: mode = GL_REFLECTION_MAP; break;
  }
  for (int i = 0; i < 3; ++i) {
    if (mode) {
      glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
      glEnable(enables[i]);
    } else {
      glDisable(enables[i]);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void Device::SetTextureMatrix(int stage, const float* m) {
  if (stage < 0 || stage >= kStages) return;
  if (!context_) return;
  Touch();
  glActiveTexture(GLenum(GL_TEXTURE0 + stage));
  glMatrixMode(GL_TEXTURE);
  // A null matrix loads the identity. Otherwise m is 16 floats in glLoadMatrixf's column-major
  // order.
  if (m)
    glLoadMatrixf(m);
  else
    glLoadIdentity();
  // The matrix mode is always left as modelview.
  glMatrixMode(GL_MODELVIEW);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace gl
