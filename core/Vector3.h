#pragma once
// Three 32-bit floats x, y, z with the arithmetic the engine shares.
#include <cmath>

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3() = default;
  Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
  Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
  Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
  bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }

  float Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 Cross(const Vector3& v) const {
    return Vector3(y * v.z - v.y * z, z * v.x - v.z * x, v.y * x - y * v.x);
  }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // This becomes v scaled to length 1; a v shorter than 0.0001 leaves this
  // unchanged.
  void Normalize(const Vector3& v) {
    float length = v.Length();
    if (static_cast<double>(length) >= 0.0001) {
      float inverse = 1.0f / length;
      x = v.x * inverse;
      y = v.y * inverse;
      z = v.z * inverse;
    }
  }
};
