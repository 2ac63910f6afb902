#pragma once
// The actor records of a scene: named samples, and sectors that hold named
// objects at positions. The actor world reads them.
#include <cstdint>

#include "core/Vector3.h"
#include "scene/SceneList.h"

class MemoryBlock;

struct ActorSample {
  MemoryBlock* block;
  char* name = nullptr;

  ActorSample(MemoryBlock* owner, const char* text);
  ~ActorSample();
  ActorSample(const ActorSample&) = delete;
  ActorSample& operator=(const ActorSample&) = delete;
};

struct SectorObject {
  MemoryBlock* block;
  char* name = nullptr;
  int32_t intValue = 0;
  Vector3 position;
  float floatValue = 0.0f;

  SectorObject(MemoryBlock* owner, const char* text);
  ~SectorObject();
  SectorObject(const SectorObject&) = delete;
  SectorObject& operator=(const SectorObject&) = delete;
};

struct ActorSector {
  MemoryBlock* block;
  char* name = nullptr;
  Vector3 position;
  float value = 0.0f;
  SceneList<SectorObject> objects;

  ActorSector(MemoryBlock* owner, const char* text);
  ~ActorSector();
  ActorSector(const ActorSector&) = delete;
  ActorSector& operator=(const ActorSector&) = delete;

  // Drops the objects and makes room for count new ones.
  bool SetObjectCount(int32_t count);
  // Appends an object named text at index i (which must be the next index);
  // returns it, or null.
  SectorObject* AddObject(int32_t i, const char* text);
  SectorObject* Object(int32_t i) const { return objects.At(i); }
  int32_t ObjectCount() const { return objects.Count(); }
};
