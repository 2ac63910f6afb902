/*
 * Matrices are used with row vectors, so a composition puts the matrix that acts first on the
 * left. Inversion handles the 3x3 part and the translation row separately. Products and inverses
 * are built in a local matrix before assignment, so the inputs may alias the output.
 */
#include "core/Matrix4.h"

#include <cmath>

void Matrix4::SetIdentity() { *this = Matrix4(); }

void Matrix4::SetRotation(int axis, float angle) {
  SetIdentity();
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  switch (axis) {
    case 0:
      m[1][1] = c;
      m[1][2] = s;
      m[2][1] = -s;
      m[2][2] = c;
      break;
    case 1:
      m[0][0] = c;
      m[0][2] = -s;
      m[2][0] = s;
      m[2][2] = c;
      break;
    case 2:
      m[0][0] = c;
      m[0][1] = s;
      m[1][0] = -s;
      m[1][1] = c;
      break;
    default:
      break;
  }
}

// Each of rows 0 to 2 is b's row times a's 3x3 part, and row 3 also adds a's translation. For
// example, pure translations (1, 0, 0) in b and (0, 2, 0) in a give (1, 2, 0).
void Matrix4::MultiplyAffine(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j];
      if (i == 3) sum += a.m[3][j];
      r.m[i][j] = sum;
    }
    r.m[i][3] = i == 3 ? 1.0f : 0.0f;
  }
  *this = r;
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const {
  return Vector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                 p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                 p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

Vector3 Matrix4::TransformVector(const Vector3& v) const {
  return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                 v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                 v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

bool InvertAffineMatrix(Matrix4* destination, const Matrix4& source) {
  const float(&a)[4][4] = source.m;
  // Cofactors of the 3x3 part.
  const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  // Written as a negated greater-than so that a NaN determinant is turned down too.
  if (!(std::fabs(det) > 0.0001f)) return false;
  const float inv = 1.0f / det;
  Matrix4 r;
  r.m[0][0] = c00 * inv;
  r.m[1][0] = c01 * inv;
  r.m[2][0] = c02 * inv;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
  // The new translation is minus the old translation row times the inverted 3x3 part, so a point
  // moved by source and then by the result comes back to where it started.
  for (int j = 0; j < 3; ++j)
    r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
  *destination = r;
  return true;
}
