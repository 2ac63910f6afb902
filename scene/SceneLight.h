/*
 * Holds a scene light as a name kept in an owning block, a type and five vectors. Apart from the
 * name, each setter is a plain assignment with no checks.
 */
#pragma once
// A light of a scene.
#include <cstdint>

#include "core/Vector3.h"

class MemoryBlock;

struct SceneLight {
  enum Type : int32_t { kPoint = 1, kSpot = 2, kDirectional = 3 };

  // The name is allocated in this block and freed from it.
  MemoryBlock* block;
  char* name = nullptr;
  // Starts at 0, which matches none of the three Type values until SetType gives one.
  int32_t type = 0;
  Vector3 ambient;
  Vector3 diffuse;
  Vector3 specular;
  Vector3 position;
  Vector3 direction;

  explicit SceneLight(MemoryBlock* owner) : block(owner) {}
  ~SceneLight();
  SceneLight(const SceneLight&) = delete;
  SceneLight& operator=(const SceneLight&) = delete;

  bool SetName(const char* text);
  void SetType(int32_t value) { type = value; }
  void SetAmbient(const Vector3& v) { ambient = v; }
  void SetDiffuse(const Vector3& v) { diffuse = v; }
  void SetSpecular(const Vector3& v) { specular = v; }
  void SetPosition(const Vector3& v) { position = v; }
  void SetDirection(const Vector3& v) { direction = v; }
};
