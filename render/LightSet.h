#pragma once
// Up to four lights, and a selection that switches each of them on or off.
// A set is numbered by the renderer the first time it is defined, so that
// defining the same set again sends nothing.
#include <cstdint>

constexpr int32_t LIGHT_POINT = 1;
constexpr int32_t LIGHT_SPOT = 2;  // drawn as a point light
constexpr int32_t LIGHT_DIRECTIONAL = 4;
constexpr int kMaxLights = 4;

struct Light {
  int32_t type = LIGHT_POINT;
  float diffuse[3] = {};
  float ambient[3] = {};
  float specular[3] = {};
  float position[3] = {};
  float direction[3] = {};
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation[3] = {};
  float theta = 0.0f;
  float phi = 0.0f;
};

struct LightSet {
  int32_t id = 0;     // 0 = not yet numbered
  int32_t count = 0;  // lights in use, 0 to 4
  Light lights[kMaxLights];

  void Copy(const LightSet& from) { *this = from; }
  // The lights in use, count clamped to 0..4.
  int UsedCount() const { return count < 0 ? 0 : count > kMaxLights ? kMaxLights : count; }
};

struct LightSelection {
  LightSet* set = nullptr;
  int32_t on[kMaxLights] = {};  // non-zero = on

  void Clear() { *this = LightSelection(); }
  void Copy(const LightSelection& from) { *this = from; }
};
