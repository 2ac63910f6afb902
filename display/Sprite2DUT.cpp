#include "display/Sprite2DUT.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Log.h"
#include "display/Area.h"
#include "display/MenuEngine.h"
#include "render/VertexFormat.h"

namespace {

constexpr int32_t kFixedRecords = 4;  // head, fill mode, cull mode, world matrix
constexpr int32_t kCullRecord = 2;

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

Matrix4 Scaling(float x, float y, float z) {
  Matrix4 m;
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}

// a x b for affine matrices (a acts first on row vectors).
Matrix4 Then(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  out.MultiplyAffine(b, a);
  return out;
}

}  // namespace

Sprite2DUT::Sprite2DUT(MenuEngine* engine, int32_t slot)
    : Sprite2DText(engine, slot,
                   VertexLayout{static_cast<int32_t>(sizeof(LocalVertex)),
                                static_cast<int32_t>(offsetof(LocalVertex, colour)),
                                static_cast<int32_t>(offsetof(LocalVertex, u))},
                   engine ? engine->LocalVertexFormat() : kVertexFormat3D, kFixedRecords) {
  if (fixed_) {
    fixed_[3].op = GC_LoadWorldMatrix;
    fixed_[3].data = &world_;
  }
}

const void* Sprite2DUT::QuadOf(const Area& area) const { return area.localQuad; }

void Sprite2DUT::Rotate(float a, float b, float c) {
  const float ca = std::cos(a), sa = std::sin(a);
  const float cb = std::cos(b), sb = std::sin(b);
  const float cc = std::cos(c), sc = std::sin(c);
  Matrix4 x, y, z;
  x.m[1][1] = ca;
  x.m[1][2] = -sa;
  x.m[2][1] = sa;
  x.m[2][2] = ca;
  y.m[0][0] = cb;
  y.m[0][2] = sb;
  y.m[2][0] = -sb;
  y.m[2][2] = cb;
  z.m[0][0] = cc;
  z.m[0][1] = -sc;
  z.m[1][0] = sc;
  z.m[1][1] = cc;
  rotation_ = Then(Then(z, y), x);
  Invalidate();
}

void Sprite2DUT::BuildIndices() {
  for (int32_t q = 0; q < quadCapacity_; ++q) {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 2),
                              b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3)};
    std::copy(quad, quad + 6, indices_ + 6 * q);
  }
  indicesStale_ = 0;
}

void Sprite2DUT::Align(const SpritePlacement& p, float width, float height) {
  const Alignment a = AlignBox(p, width, height);
  alignX_ = a.x - (p.hotspotX + p.x);
  alignY_ = a.y - (p.hotspotY + p.y);
  xScale_ = a.xScale;
  yScale_ = a.yScale;
  zScale_ = 1.0f;
  positionX_ = p.hotspotX + p.x;
  positionY_ = static_cast<float>(engine_ ? engine_->GetViewportHeight() : 0) - (p.hotspotY + p.y);
}

void Sprite2DUT::BuildWorldMatrix(const SpritePlacement& p) {
  offset_ = Translation(alignX_ - p.hotspotX, p.hotspotY - alignY_, 0.0f);
  scale_ = Scaling(xScale_, yScale_, zScale_);
  position_ = Translation(positionX_, positionY_, 0.0f);
  // Scaled first, then offset, turned about the hotspot, and moved to the
  // hotspot's place.
  world_ = Then(Then(Then(scale_, offset_), rotation_), position_);
}

void Sprite2DUT::Rebuild() {
  dirty_ = 0;
  if (!fixed_) return;
  GraphicCommand* cull = FixedRecord(kCullRecord);
  if (length_ == 0 || !vertices_) {
    cull->next = nullptr;
    return;
  }
  cull->next = FixedRecord(kCullRecord + 1);
  if (indicesStale_) BuildIndices();
  CopyQuads();
  float width = 0.0f;
  float height = 0.0f;
  // Lines go down the screen: y decreases from one line to the next.
  Layout(-1.0f, &width, &height);

  if (!container_) {
    Log("%s", kNoContainerMessage);
    world_.SetIdentity();
    LinkLines(LastFixedRecord());
    return;
  }
  const SpritePlacement p = container_->Placement();
  // A text of several lines is aligned as one box as wide as its widest
  // line.
  for (int32_t i = 1; i < lineCount_; ++i) width = std::max(width, lineWidths_[i]);
  Align(p, width, height);
  ApplyContainerColour(p);
  if (p.clip && xScale_ != 0.0f && yScale_ != 0.0f) {
    // The clip rectangle in the text's own units (y measured downwards),
    // for the text as placed without rotation.
    float rect[4];
    container_->ClipRectangle(rect);
    const float left = p.x + alignX_;
    const float top = p.y + alignY_;
    const float local[4] = {(rect[0] - left) / xScale_, (rect[1] - top) / yScale_,
                            (rect[2] - left) / xScale_, (rect[3] - top) / yScale_};
    ClipLines(LastFixedRecord(), local, -1.0f, false);
  } else {
    LinkLines(LastFixedRecord());
  }
  BuildWorldMatrix(p);
}
