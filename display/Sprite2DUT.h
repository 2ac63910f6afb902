#pragma once
// A 2D text or area sprite of untransformed vertices placed in the 2D
// layer's world space (x right, y up, one unit a pixel) by a world matrix
// built from its container's position, hotspot, alignment and scale and
// from the sprite's own rotation, so that it can be turned and scaled
// freely. The vertices stay as laid out; the placement is all in the
// matrices.
#include <cstdint>

#include "core/Matrix4.h"
#include "display/Sprite2DText.h"

class Sprite2DUT : public Sprite2DText {
public:
  Sprite2DUT(MenuEngine* engine, int32_t slot);

  // The rotation becomes Z x Y x X (a vertex is turned about Z by c first,
  // then about Y by b, then about X by a; radians); queues a rebuild.
  void Rotate(float a, float b, float c) override;
  // Quad q: (4q, 4q + 3, 4q + 2) and (4q, 4q + 1, 4q + 3).
  void BuildIndices() override;
  // Lays the text out and builds the world matrix:
  // scale x offset x rotation x position.
  void Rebuild() override;

  const Matrix4& WorldMatrix() const { return world_; }
  const Matrix4& RotationMatrix() const { return rotation_; }
  float AlignmentX() const { return alignX_; }
  float XScale() const { return xScale_; }
  float YScale() const { return yScale_; }
  float PositionX() const { return positionX_; }
  float PositionY() const { return positionY_; }

protected:
  const void* QuadOf(const Area& area) const override;

private:
  void Align(const SpritePlacement& p, float width, float height);
  void BuildWorldMatrix(const SpritePlacement& p);

  Matrix4 offset_;
  Matrix4 position_;
  Matrix4 rotation_;
  Matrix4 scale_;
  Matrix4 world_;
  float alignX_ = 0.0f;
  float alignY_ = 0.0f;
  float xScale_ = 1.0f;
  float yScale_ = 1.0f;
  float zScale_ = 1.0f;
  float positionX_ = 0.0f;
  float positionY_ = 0.0f;
};
