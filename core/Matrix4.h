#pragma once
// 4x4 floats used with row vectors: a point p becomes p x M, so row 3 holds
// the translation. Shared by the renderer, the scene library, the cameras,
// the sprites and the race world.
#include "core/Vector3.h"

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  void SetIdentity();
  // A rotation about one axis (0 X, 1 Y, 2 Z) by angle radians, every other
  // entry as in the identity. Left-handed: with row vectors a positive angle
  // about Y turns +Z towards +X.
  void SetRotation(int axis, float angle);
  // This becomes b x a for affine matrices (3x3 part and translation, last
  // column 0, 0, 0, 1), so that b acts first on row vectors. a and b may be
  // this matrix.
  void MultiplyAffine(const Matrix4& a, const Matrix4& b);
  // p x M for a point (w = 1, the last column ignored).
  Vector3 TransformPoint(const Vector3& p) const;
  // v x M without the translation.
  Vector3 TransformVector(const Vector3& v) const;
  // Row i's first three entries.
  Vector3 Row(int i) const { return Vector3(m[i][0], m[i][1], m[i][2]); }
  void SetRow(int i, const Vector3& v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }
};

// Inverts an affine matrix into destination. When the 3x3 part's determinant
// has magnitude 0.0001 or less, destination is left unchanged and false is
// returned. destination may be source.
bool InvertAffineMatrix(Matrix4* destination, const Matrix4& source);
