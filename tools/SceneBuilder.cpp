/*
 * Adds records to a SceneData's lists and finds them again by name, with every record allocated
 * from the scene's memory block. The named adds share one path: create the record, set its name
 * through a per-type setter, then append it. Any failing step deletes the record, logs and gives
 * -1. AddActorObject ties three lists together: it finds or creates the sector by name and the
 * sample by name, then stores the sample's index and the radius in the object's intValue and
 * floatValue. ComputeSectorBounds reads those two fields later, so sector bounds are only current
 * when computed after the last object is added.
 */
#include "tools/SceneBuilder.h"

#include <algorithm>

#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"

namespace {

// Linear scan in list order, so the first record with an equal name wins and a list of n records
// costs n comparisons; -1 when nothing matches, including on an empty list.
template <class T>
int32_t FindNamed(const SceneList<T>& list, const char* name) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (SceneNamesEqual(list.At(i)->name, name)) return i;
  return -1;
}

// A record of the list's type with its name set through setName.
template <class T, class SetName>
int32_t AddNamed(MemoryBlock* block, SceneList<T>& list, const char* name, SetName setName) {
  T* record = SceneNew<T>(block, block);
  // The conditions short-circuit: the name is set only on a created record, and the record is
  // appended only once its name is set, so a record whose name could not be copied never enters
  // the list.
  if (!record || !setName(*record, name) || !list.Append(block, record)) {
    SceneDelete(block, record);
    Log("SceneBuilder: out of memory adding \"%s\"\n", name ? name : "");
    return -1;
  }
  // The appended record is the last one, so its index is the count minus one.
  return list.Count() - 1;
}

// The actor lists grow to twice their capacity, at least 16, as soon as one
// more record would fill them.
template <class T>
bool MakeRoomForOne(MemoryBlock* block, SceneList<T>& list) {
  // Grows only when one more record would reach the capacity: with capacity 16, a count of 14
  // passes, while a count of 15 (15 + 1 = 16) grows the list to 32; a capacity of 0 grows to 16.
  if (list.Count() + 1 < list.Capacity()) return true;
  // The doubling is done in 64 bits so a large capacity cannot overflow int32; a result above
  // INT32_MAX returns false without reserving anything.
  const int64_t grown = std::max<int64_t>(16, int64_t{list.Capacity()} * 2);
  return grown <= INT32_MAX && list.Reserve(block, static_cast<int32_t>(grown));
}

}  // namespace

int32_t SceneBuilder::AddLight(const char* name) {
  return AddNamed(scene_.block, scene_.lights, name, [](SceneLight& l, const char* n) { return l.SetName(n); });
}
int32_t SceneBuilder::FindLight(const char* name) const { return FindNamed(scene_.lights, name); }

int32_t SceneBuilder::AddMesh(const char* name) {
  return AddNamed(scene_.block, scene_.meshes, name, [](SceneMesh& m, const char* n) { return m.SetName(n); });
}
int32_t SceneBuilder::FindMesh(const char* name) const { return FindNamed(scene_.meshes, name); }

int32_t SceneBuilder::AddPlacementSet(const char* name) {
  // Placement sets keep their name in sourceName rather than name, which is why FindPlacementSet
  // scans sourceName itself instead of using FindNamed.
  return AddNamed(scene_.block, scene_.placementSets, name,
                  [](PlacementSet& s, const char* n) { return s.SetSourceName(n); });
}
int32_t SceneBuilder::FindPlacementSet(const char* name) const {
  for (int32_t i = 0; i < scene_.placementSets.Count(); ++i)
    if (SceneNamesEqual(scene_.placementSets.At(i)->sourceName, name)) return i;
  return -1;
}
PlacementSet* SceneBuilder::GetPlacementSet(int32_t i) const { return scene_.placementSets.At(i); }
int32_t SceneBuilder::GetPlacementSetCount() const { return scene_.placementSets.Count(); }

int32_t SceneBuilder::AddNameList(const char* name) {
  return AddNamed(scene_.block, scene_.nameLists, name, [](NameList& l, const char* n) { return l.SetName(n); });
}
int32_t SceneBuilder::FindNameList(const char* name) const { return FindNamed(scene_.nameLists, name); }
NameList* SceneBuilder::GetNameList(int32_t i) const { return scene_.nameLists.At(i); }
int32_t SceneBuilder::GetNameListCount() const { return scene_.nameLists.Count(); }

int32_t SceneBuilder::AddPath(const char* name) {
  return AddNamed(scene_.block, scene_.paths, name, [](ScenePath& p, const char* n) { return p.SetName(n); });
}
int32_t SceneBuilder::FindPath(const char* name) const { return FindNamed(scene_.paths, name); }
ScenePath* SceneBuilder::GetPath(int32_t i) const { return scene_.paths.At(i); }
int32_t SceneBuilder::GetPathCount() const { return scene_.paths.Count(); }

int32_t SceneBuilder::FindActorSample(const char* name) const { return FindNamed(scene_.actorSamples, name); }
int32_t SceneBuilder::GetActorSampleCount() const { return scene_.actorSamples.Count(); }

int32_t SceneBuilder::FindOrAddActorSample(const char* name) {
  const int32_t found = FindActorSample(name);
  // An existing sample is returned as is, so each name appears at most once in the sample list.
  if (found >= 0) return found;
  MemoryBlock* block = scene_.block;
  ActorSample* sample = nullptr;
  // The sample is constructed only after room is reserved; when growing fails it stays null and
  // the failure branch below logs.
  if (MakeRoomForOne(block, scene_.actorSamples)) sample = SceneNew<ActorSample>(block, block, name);
  // A non-null name that leaves sample->name null means copying the name failed; a null name is
  // accepted and gives a sample without a name.
  if (!sample || (name && !sample->name) || !scene_.actorSamples.Append(block, sample)) {
    SceneDelete(block, sample);
    Log("SceneBuilder: out of memory adding the actor sample \"%s\"\n", name ? name : "");
    return -1;
  }
  return scene_.actorSamples.Count() - 1;
}

int32_t SceneBuilder::AddActorSector() {
  MemoryBlock* block = scene_.block;
  // Unlike samples and objects, sectors are appended without reserving room first.
  ActorSector* sector = SceneNew<ActorSector>(block, block, nullptr);
  if (!sector || !scene_.actorSectors.Append(block, sector)) {
    SceneDelete(block, sector);
    Log("SceneBuilder: out of memory adding an actor sector\n");
    return -1;
  }
  return scene_.actorSectors.Count() - 1;
}

int32_t SceneBuilder::AddActorObject(const char* sectorName, const char* objectName, const char* sampleName,
                                     const Vector3& position, float radius) {
  MemoryBlock* block = scene_.block;
  // Sectors are matched by name, so all objects given the same sectorName go into the first such
  // sector.
  int32_t s = FindNamed(scene_.actorSectors, sectorName);
  if (s < 0) {
    s = AddActorSector();
    ActorSector* made = scene_.actorSectors.At(s);
    // The sector was added without a name, so the name is copied in afterwards.
    if (!made || !SceneReplaceText(block, &made->name, sectorName)) return -1;
  }
  ActorSector* sector = scene_.actorSectors.At(s);
  // The sample is resolved before the object is created, so its index is known when the object's
  // fields are set.
  const int32_t sample = FindOrAddActorSample(sampleName);
  if (sample < 0) return -1;
  SectorObject* object = nullptr;
  // Passing the current object count as the position puts the object after the existing ones,
  // which is why its index is the count minus one below.
  if (MakeRoomForOne(block, sector->objects)) object = sector->AddObject(sector->ObjectCount(), objectName);
  if (!object) {
    Log("SceneBuilder: out of memory adding the actor object \"%s\"\n", objectName ? objectName : "");
    return -1;
  }
  object->intValue = sample;
  object->position = position;
  object->floatValue = radius;
  return sector->ObjectCount() - 1;
}

// Example: objects at (0,0,0) and (4,0,0), both of radius 1, give the x ranges -1..1 and 3..5. The
// joint box runs from (-1,-1,-1) to (5,1,1), so the sector's position is (2,0,0) and its value is
// max(6,2,2) x 0.5 = 3. This is half the largest side, not the half-diagonal of the box.
void SceneBuilder::ComputeSectorBounds() {
  for (int32_t s = 0; s < scene_.actorSectors.Count(); ++s) {
    ActorSector* sector = scene_.actorSectors.At(s);
    // Skipping empty sectors keeps lo and hi from being used before the first object sets them.
    if (sector->ObjectCount() == 0) continue;
    Vector3 lo, hi;
    for (int32_t i = 0; i < sector->ObjectCount(); ++i) {
      const SectorObject* object = sector->Object(i);
      const Vector3& p = object->position;
      const float r = object->floatValue;
      const Vector3 a(p.x - r, p.y - r, p.z - r);
      const Vector3 b(p.x + r, p.y + r, p.z + r);
      // The first object's box seeds lo and hi; later boxes only widen them.
      if (i == 0) {
        lo = a;
        hi = b;
        continue;
      }
      lo = Vector3(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
      hi = Vector3(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    sector->position = Vector3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    sector->value = std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z)) * 0.5f;
  }
}

void SceneBuilder::EnableOptions() { scene_.optionWords[0] = 1; }
void SceneBuilder::SetSecondOption(int32_t value) { scene_.optionWords[1] = value; }
void SceneBuilder::SetThirdOption(int32_t value) { scene_.optionWords[2] = value; }

SceneTable* SceneBuilder::SetTable(int32_t entryCount) {
  MemoryBlock* block = scene_.block;
  SceneTable* table = SceneNew<SceneTable>(block, block);
  // The replacement is built and sized before the old table is touched, so a failure leaves the
  // scene's current table in place.
  if (!table || !table->SetEntryCount(entryCount)) {
    SceneDelete(block, table);
    Log("SceneBuilder: no table of %d entries\n", entryCount);
    return nullptr;
  }
  // The old table goes only once the new one is ready.
  SceneDelete(block, scene_.table);
  scene_.table = table;
  return table;
}

void SceneBuilder::SetSplineLength(float length) {
  // Without a spline the call does nothing; it does not create one.
  if (scene_.spline) scene_.spline->length = length;
}

int32_t AddLevel(SceneAnimation& animation, int32_t key) {
  MemoryBlock* block = animation.block;
  // Levels come from the animation's own block, not from a scene's.
  SceneLod* level = SceneNew<SceneLod>(block, block);
  if (!level || !animation.levels.Append(block, level)) {
    SceneDelete(block, level);
    Log("SceneBuilder: out of memory adding a level to \"%s\"\n", animation.name ? animation.name : "");
    return -1;
  }
  // The key is set only after the append succeeds.
  level->intValue = key;
  return animation.levels.Count() - 1;
}

int32_t AddPlacementName(PlacementSet& set, const char* name) {
  if (!set.AddReference(name)) {
    Log("SceneBuilder: out of memory adding the placement name \"%s\"\n", name ? name : "");
    return -1;
  }
  // AddReference appends, so the new name is the last reference.
  return set.references.Count() - 1;
}

int32_t GetPlacementNameCount(const PlacementSet& set) { return set.references.Count(); }
