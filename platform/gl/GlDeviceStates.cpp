// The device's render states, transforms, lights and fog.
#include <cstring>

#include "platform/gl/GlApi.h"
#include "platform/gl/GlDevice.h"

namespace gl {

namespace {

// Maps the device's comparison to the OpenGL depth and alpha function. A value outside the
// enumeration falls through to GL_ALWAYS, so the test passes.
GLenum CompareFunction(Compare c) {
  switch (c) {
    case Compare::kNever: return GL_NEVER;
    case Compare::kLess: return GL_LESS;
    case Compare::kEqual: return GL_EQUAL;
    case Compare::kLessEqual: return GL_LEQUAL;
    case Compare::kGreater: return GL_GREATER;
    case Compare::kNotEqual: return GL_NOTEQUAL;
    case Compare::kGreaterEqual: return GL_GEQUAL;
    case Compare::kAlways: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

// Maps a blend factor to OpenGL's; values outside the enumeration fall back to GL_ONE.
GLenum Factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::kZero: return GL_ZERO;
    case BlendFactor::kOne: return GL_ONE;
    case BlendFactor::kSrcColour: return GL_SRC_COLOR;
    case BlendFactor::kInvSrcColour: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::kSrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::kInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::kDestColour: return GL_DST_COLOR;
    case BlendFactor::kInvDestColour: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

// Splits a packed 0xAARRGGBB colour into RGBA floats in 0..1: for example 0x80FF0000 gives {1, 0,
// 0, 128/255 ≈ 0.502}. Alpha is the top byte alone after the shift, so it needs no mask.
void ColourOf(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// a x b for row-vector matrices (a acts first).
void Multiply(const float a[16], const float b[16], float out[16]) {
  // Accumulates into a local so that out may be the same array as a or b.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

}  // namespace

// Puts the context into the known state that the cached fields describe. The cached depth, cull
// and texture-stage fields are reset together with the OpenGL state, so the Apply methods and
// later setters start from matching values.
void Device::ApplyStartStates() {
  // Depth from 0 to 1 after the projection, as the renderer's matrices give it.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(GL_CCW);
  const float black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  glDisable(GL_COLOR_MATERIAL);
  glShadeModel(GL_SMOOTH);
  for (int i = 0; i < kLights; ++i) {
    // A 180-degree cutoff makes every light a non-spot light until changed.
    glLightf(GLenum(GL_LIGHT0 + i), GL_SPOT_CUTOFF, 180.0f);
    glDisable(GLenum(GL_LIGHT0 + i));
  }
  // Eye-linear coordinate planes given with an identity model-view: they
  // stay the camera-space axes.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int stage = 0; stage < kStages; ++stage) {
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
    glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
    glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
    glTexGenfv(GL_Q, GL_EYE_PLANE, planes[3]);
    // GL_TEXTURE matrix mode addresses the active unit's matrix, so each stage's texture matrix is
    // reset in turn.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    stageTexture_[stage] = 0;
    stageCube_[stage] = false;
    stageEnabled_[stage] = false;
  }
  // Leaves unit 0 active and the model-view matrix current, which the other methods assume when
  // they load matrices.
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  depthTest_ = false;
  depthWrite_ = true;
  depthCompare_ = Compare::kLessEqual;
  glDepthFunc(GL_LEQUAL);
  cull_ = CullFaces::kNone;
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glHint(GL_FOG_HINT, GL_NICEST);
  // Forces PlaceLights on the next non-pretransformed draw.
  lightsPlaced_ = false;
  // Reapplies the cached viewport and depth range over OpenGL's defaults.
  ApplyViewport();
}

void Device::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) {
  // Without a context the values are not stored either, so they are lost rather than applied
  // later.
  if (!context_) return;
  Touch();
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = width;
  viewport_[3] = height;
  depthRange_[0] = minZ;
  depthRange_[1] = maxZ;
  ApplyViewport();
}

void Device::ApplyViewport() {
  if (!context_) return;
  // Viewports count y from the top; the back buffer's rows count upwards.
  const int32_t bottom = RowsUpwards() ? TargetHeight() - (viewport_[1] + viewport_[3]) : viewport_[1];
  glViewport(viewport_[0], bottom, viewport_[2], viewport_[3]);
  // The scissor follows the viewport, so only the viewport's rectangle is drawn to.
  glScissor(viewport_[0], bottom, viewport_[2], viewport_[3]);
  glDepthRange(depthRange_[0], depthRange_[1]);
}

void Device::SetDepthTest(bool on) {
  if (!context_) return;
  Touch();
  depthTest_ = on;
  ApplyDepth();
}

void Device::SetDepthWrite(bool on) {
  if (!context_) return;
  Touch();
  depthWrite_ = on;
  ApplyDepth();
}

void Device::SetDepthCompare(Compare compare) {
  if (!context_) return;
  Touch();
  depthCompare_ = compare;
  ApplyDepth();
}

void Device::ApplyDepth() {
  // Reads the cached fields only, so it works after any one of the three setters has changed them.
  const Compare compare = depthCompare_;
  // Writing without testing is a test that always passes: a disabled depth
  // test would write nothing.
  if (depthTest_ || depthWrite_) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthTest_ ? CompareFunction(compare) : GL_ALWAYS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
}

void Device::SetBlending(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}

void Device::SetBlendFactors(BlendFactor source, BlendFactor destination) {
  if (!context_) return;
  Touch();
  glBlendFunc(Factor(source), Factor(destination));
}

void Device::SetAlphaTest(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
}

void Device::SetAlphaTestFunction(Compare compare, uint8_t reference) {
  if (!context_) return;
  Touch();
  glAlphaFunc(CompareFunction(compare), float(reference) / 255.0f);
}

void Device::SetCull(CullFaces faces) {
  if (!context_) return;
  Touch();
  cull_ = faces;
  ApplyCull();
}

void Device::ApplyCull() {
  const CullFaces faces = cull_;
  // The target holds the same picture as the screen (only its rows are
  // counted upwards), so a winding seen on the screen is the same in the
  // target; counter-clockwise faces are OpenGL's front faces.
  if (faces == CullFaces::kNone) {
    glDisable(GL_CULL_FACE);
    return;
  }
  // A texture target is drawn with its rows from the top (row 0 at v = 0):
  // the picture is mirrored there, and so are the windings.
  glEnable(GL_CULL_FACE);
  // Example: kCounterClockwise on the back buffer gives true and culls GL_FRONT, the
  // counter-clockwise faces. The same request in a texture target gives false and culls GL_BACK,
  // since the mirroring turned those faces clockwise.
  const bool counterClockwise = (faces == CullFaces::kCounterClockwise) == RowsUpwards();
  glCullFace(counterClockwise ? GL_FRONT : GL_BACK);
}

void Device::SetWireframe(bool on) {
  if (!context_) return;
  Touch();
  glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void Device::SetDepthBias(int32_t bias) {
  if (!context_) return;
  Touch();
  // A larger bias draws nearer the eye.
  if (bias == 0) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_POLYGON_OFFSET_LINE);
  // The offset is given in units only, with no slope factor. A bias of 2 gives -2 units, pulling
  // the surface two depth-resolution steps towards the eye. Zero turns the offset off for both
  // fills and lines.
  glPolygonOffset(0.0f, -float(bias));
}

void Device::SetDither(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_DITHER) : glDisable(GL_DITHER);
}

void Device::SetLighting(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
}

void Device::SetNormalize(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
}

void Device::SetLocalViewer(bool on) {
  if (!context_) return;
  Touch();
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, on ? GL_TRUE : GL_FALSE);
}

void Device::SetClipping(bool on) {
  // Primitives are always clipped here; turning it off only spared work.
  if (!context_) return;
  Touch();
}

void Device::SetFogEnabled(bool on) {
  if (!context_) return;
  Touch();
  on ? glEnable(GL_FOG) : glDisable(GL_FOG);
}

void Device::SetFogMode(FogFormula formula, bool pixelFog, bool range) {
  if (!context_) return;
  Touch();
  // kNone keeps the previous formula and changes only the hint and the distance mode.
  if (formula != FogFormula::kNone)
    glFogi(GL_FOG_MODE, formula == FogFormula::kLinear ? GL_LINEAR : GL_EXP);
  glHint(GL_FOG_HINT, pixelFog ? GL_NICEST : GL_FASTEST);
  // The distance mode is set only when the device reports radial fog.
  if (properties_.radialFog)
    glFogi(GL_FOG_DISTANCE_MODE_NV, range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
}

void Device::SetFogColour(uint32_t argb) {
  if (!context_) return;
  Touch();
  float c[4];
  ColourOf(argb, c);
  glFogfv(GL_FOG_COLOR, c);
}

void Device::SetFogStart(float start) {
  if (!context_) return;
  Touch();
  glFogf(GL_FOG_START, start);
}

void Device::SetFogEnd(float end) {
  if (!context_) return;
  Touch();
  glFogf(GL_FOG_END, end);
}

void Device::SetFogDensity(float density) {
  if (!context_) return;
  Touch();
  glFogf(GL_FOG_DENSITY, density);
}

void Device::SetTextureFactor(uint32_t argb) {
  if (!context_) return;
  Touch();
  ColourOf(argb, textureFactor_);
  // The texture environment colour belongs to each texture unit, so the same colour is written to
  // every stage. Unit 0 is then made active again.
  for (int stage = 0; stage < kStages; ++stage) {
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, textureFactor_);
  }
  glActiveTexture(GL_TEXTURE0);
}

void Device::SetTransform(Transform kind, const float m[16]) {
  if (!context_) return;
  Touch();
  // Any kind other than world or view writes the projection. Nothing is sent to OpenGL here;
  // LoadTransforms composes the matrices at draw time.
  float* target = kind == Transform::kWorld ? world_ : kind == Transform::kView ? view_ : projection_;
  std::memcpy(target, m, 16 * sizeof(float));
  // Lights are placed through the view, so a new view needs them placed again.
  if (kind == Transform::kView) lightsPlaced_ = false;
}

void Device::SetLight(int index, const LightDesc& light) {
  // Out-of-range indices are ignored.
  if (index < 0 || index >= kLights) return;
  if (!context_) return;
  Touch();
  lights_[index] = light;
  const GLenum id = GLenum(GL_LIGHT0 + index);
  glLightfv(id, GL_DIFFUSE, light.diffuse);
  glLightfv(id, GL_AMBIENT, light.ambient);
  glLightfv(id, GL_SPECULAR, light.specular);
  // Directional lights get constant attenuation 1 and no falloff, whatever the description holds.
  glLightf(id, GL_CONSTANT_ATTENUATION, light.directional ? 1.0f : light.attenuation[0]);
  glLightf(id, GL_LINEAR_ATTENUATION, light.directional ? 0.0f : light.attenuation[1]);
  glLightf(id, GL_QUADRATIC_ATTENUATION, light.directional ? 0.0f : light.attenuation[2]);
  // The position and direction are only stored here; PlaceLights sends them.
  lightsPlaced_ = false;
}

void Device::EnableLight(int index, bool on) {
  if (index < 0 || index >= kLights) return;
  if (!context_) return;
  Touch();
  on ? glEnable(GLenum(GL_LIGHT0 + index)) : glDisable(GLenum(GL_LIGHT0 + index));
}

void Device::SetMaterial(const MaterialColours& material) {
  if (!context_) return;
  Touch();
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emissive);
  // Shininess is clamped to OpenGL's 0..128 range: a power of 200 gives 128, and -3 gives 0.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.power < 0 ? 0 : material.power > 128 ? 128 : material.power);
}

// Sends every light's position, enabled or not, because OpenGL transforms a position by the
// model-view matrix that is current when glLightfv is called.
void Device::PlaceLights() {
  // Light positions are given in world space: placed through the view.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view_);
  for (int i = 0; i < kLights; ++i) {
    const LightDesc& l = lights_[i];
    float position[4];
    if (l.directional) {
      // The direction the light travels; the position points at the light.
      position[0] = -l.direction[0];
      position[1] = -l.direction[1];
      position[2] = -l.direction[2];
      position[3] = 0.0f;
    } else {
      position[0] = l.position[0];
      position[1] = l.position[1];
      position[2] = l.position[2];
      position[3] = 1.0f;
    }
    glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, position);
  }
  lightsPlaced_ = true;
}

// Loads the projection and model-view for one draw. Pretransformed vertices get a pixel
// orthographic projection over the whole target and a full-target viewport, so callers restore the
// cached viewport with ApplyViewport afterwards.
void Device::LoadTransforms(bool pretransformed) {
  if (pretransformed) {
    // Screen pixels, y down, pixel centres on whole coordinates, depth as given.
    const float w = float(TargetWidth());
    const float h = float(TargetHeight());
    const float up = RowsUpwards() ? 1.0f : -1.0f;
    // Column-major for OpenGL: x_clip = 2x / w - 1 + 1 / w, so x = 0 lands on the centre of the
    // leftmost pixel, half of a 2 / w pixel width in from -1. With rows upwards, y = 0 maps to 1 -
    // 1 / h, the centre of the top row. In a texture target y is mirrored.
    const float ortho[16] = {2.0f / w, 0, 0, 0, 0, -2.0f * up / h, 0, 0, 0, 0, 1, 0,
                             -1.0f + 1.0f / w, up * (1.0f - 1.0f / h), 0, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(ortho);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, TargetWidth(), TargetHeight());
    glDepthRange(0.0, 1.0);
    return;
  }
  ApplyViewport();
  if (!lightsPlaced_) PlaceLights();
  // Half a pixel to the left and up, so that pixel centres fall on whole
  // viewport coordinates; in a texture target, y mirrored.
  const float up = RowsUpwards() ? 1.0f : -1.0f;
  float shift[16] = {1, 0, 0, 0, 0, up, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (viewport_[2] > 0 && viewport_[3] > 0) {
    // The shift sits in the translation row, so it is multiplied by w and still gives half a pixel
    // after the divide. A viewport 800 wide moves by 1/800 of the -1..1 range.
    shift[12] = 1.0f / float(viewport_[2]);
    shift[13] = -up / float(viewport_[3]);
  }
  float m[16];
  // Row-vector order: the projection acts first, then the shift.
  Multiply(projection_, shift, m);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m);
  // The world transform acts first, then the view.
  Multiply(world_, view_, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

}  // namespace gl
