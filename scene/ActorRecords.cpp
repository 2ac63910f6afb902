/*
 * Creates and destroys the actor records, whose names are copies held in the owning memory block
 * and freed back to it on destruction.
 */
#include "scene/ActorRecords.h"

#include "scene/SceneAlloc.h"

ActorSample::ActorSample(MemoryBlock* owner, const char* text)
    : block(owner), name(SceneCopyText(owner, text)) {}

ActorSample::~ActorSample() { SceneFree(block, name); }

SectorObject::SectorObject(MemoryBlock* owner, const char* text)
    : block(owner), name(SceneCopyText(owner, text)) {}

SectorObject::~SectorObject() { SceneFree(block, name); }

ActorSector::ActorSector(MemoryBlock* owner, const char* text)
    : block(owner), name(SceneCopyText(owner, text)) {}

ActorSector::~ActorSector() {
  objects.Clear(block);
  SceneFree(block, name);
}

bool ActorSector::SetObjectCount(int32_t count) {
  objects.Clear(block);
  // A count of zero or less just leaves the list empty and succeeds; otherwise the result is
  // whether the room could be reserved.
  return count <= 0 || objects.Reserve(block, count);
}

SectorObject* ActorSector::AddObject(int32_t i, const char* text) {
  // Objects can only be appended in order, so any index other than the current count is refused.
  if (i != objects.Count()) return nullptr;
  SectorObject* object = SceneNew<SectorObject>(block, block, text);
  // A failed name copy (text given but no name) counts as a failure just like a failed append, and
  // the half-made object is deleted.
  if (!object || (text && !object->name) || !objects.Append(block, object)) {
    SceneDelete(block, object);
    return nullptr;
  }
  return object;
}
