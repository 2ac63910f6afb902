/*
 * InitFromScene builds the actor world in a fixed order through database subsets, queries and
 * joins. First come the scene objects, one per mesh row. Next, when a sound world is present, the
 * sounds, categories and groups. Last, one actor group per scene sector, whose actors get emitters
 * and animation controllers. Every object is made in block_. Update and Render walk the groups
 * each frame, and Destroy tears down groups, free actors and scene objects.
 */
#include "race/ActorWorld.h"

#include <cstdio>
#include <new>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "race/Actor.h"
#include "race/ActorGroup.h"
#include "scene/AnimationController.h"
#include "scene/Projection.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "sound/SoundGroup.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSoundEmitter.h"

namespace {

// The level passed to every LogLevel call in this file.
constexpr uint32_t kLog = 4;

template <class T>
T** NewPointerArray(MemoryBlock* block, int32_t n) {
  // Unlike Actor::operator new, there is no heap fallback: a full block yields null, and callers
  // then leave the count at 0.
  void* p = block->Alloc(sizeof(T*) * static_cast<size_t>(n));
  if (!p) return nullptr;
  T** items = static_cast<T**>(p);
  for (int32_t i = 0; i < n; ++i) items[i] = nullptr;
  return items;
}

// A subset of source selecting every column of the named tables.
int32_t MakeSubset(DatabaseManager* dbm, int32_t source, const char* name, std::initializer_list<const char*> tables) {
  // A handle of 0 tells callers the subset could not be made. A table that cannot be selected is
  // skipped, so the subset simply lacks it.
  int32_t handle = dbm->CreateSubset(name, source);
  Subset* subset = dbm->AsSubset(handle);
  if (!subset) return 0;
  for (const char* table : tables) {
    TableSubset* view = subset->SelectTable(table);
    if (view) view->SelectColumns("*");
  }
  return handle;
}

}  // namespace

ActorWorld::ActorWorld(MultiApiGraphic* renderer, SoundWorld* sounds, SceneData* scene, DatabaseManager* databases)
    : block_(MEMBLOCK_MANAGED, kBlockSize, "Actor Memory Block"), sounds_(sounds), databases_(databases) {
  // Renderer and scene are kept together or not at all. Without them, Render and InitFromScene
  // return early.
  if (renderer && scene) {
    renderer_ = renderer;
    scene_ = scene;
  }
}

ActorWorld::~ActorWorld() { Destroy(); }

// Groups go first, since their destructors delete the actors and their animation controllers. Free
// actors follow. Scene objects are released last, after every controller built on them is gone.
void ActorWorld::Destroy() {
  for (int32_t i = 0; i < groupCount_; ++i) {
    if (groups_[i]) {
      // Groups were placement-constructed in block memory, so the destructor is called by hand
      // before Free.
      groups_[i]->~ActorGroup();
      block_.Free(groups_[i]);
    }
  }
  if (groups_) block_.Free(groups_);
  groups_ = nullptr;
  groupCount_ = 0;
  for (int32_t i = 0; i < freeCount_; ++i) delete freeActors_[i];
  if (freeActors_) block_.Free(freeActors_);
  freeActors_ = nullptr;
  freeCount_ = 0;
  for (int32_t i = 0; i < objectCount_; ++i) {
    if (objects_[i]) {
      objects_[i]->~SceneObject();
      block_.Free(objects_[i]);
    }
  }
  if (objects_) block_.Free(objects_);
  objects_ = nullptr;
  objectCount_ = 0;
}

Actor* ActorWorld::CreateActor(int32_t behaviour) {
  // Any other value, including the 0 that BuildActors uses when the behaviour join is missing,
  // gives a static actor.
  if (behaviour == 2) return new (&block_) AnimatedActor(&block_);
  return new (&block_) StaticActor(&block_);
}

void ActorWorld::ShareLights(SceneObject* object) {
  for (int32_t i = 0; i < objectCount_; ++i)
    if (objects_[i]) objects_[i]->ShareLights(object);
}

void ActorWorld::ReserveFreeActors(int32_t n) {
  // The array only grows. New tail slots are nulled so CreateFreeActor sees them as empty, and a
  // failed Realloc leaves the old array and count untouched.
  if (n <= freeCount_) return;
  auto** grown = static_cast<Actor**>(block_.Realloc(freeActors_, sizeof(Actor*) * static_cast<size_t>(n)));
  if (!grown) return;
  for (int32_t i = freeCount_; i < n; ++i) grown[i] = nullptr;
  freeActors_ = grown;
  freeCount_ = n;
}

Actor* ActorWorld::CreateFreeActor(int32_t i) {
  // An out-of-range or occupied slot returns null rather than replacing the actor in it.
  if (i < 0 || i >= freeCount_ || freeActors_[i]) return nullptr;
  freeActors_[i] = new (&block_) Actor(&block_);
  return freeActors_[i];
}

void ActorWorld::SetListenerPosition(const Vector3& p) {
  listenerPosition_ = p;
  // The listener values are stored even with no sound world. The sound world takes plain float
  // arrays, hence the copy.
  const float v[3] = {p.x, p.y, p.z};
  if (sounds_) sounds_->SetListenerPosition(v);
}

void ActorWorld::SetListenerVelocity(const Vector3& v) {
  listenerVelocity_ = v;
  const float f[3] = {v.x, v.y, v.z};
  if (sounds_) sounds_->SetListenerVelocity(f);
}

void ActorWorld::SetListenerOrientation(const Vector3& front, const Vector3& top) {
  listenerFront_ = front;
  listenerTop_ = top;
  const float f[3] = {front.x, front.y, front.z};
  const float t[3] = {top.x, top.y, top.z};
  if (sounds_) sounds_->SetListenerOrientation(f, t);
}

// Actors in groups update first, then free actors; null groups and empty slots are skipped.
void ActorWorld::Update(float dt, int32_t steps) {
  for (int32_t g = 0; g < groupCount_; ++g) {
    ActorGroup* group = groups_[g];
    if (!group) continue;
    for (int32_t i = 0; i < group->Count(); ++i)
      if (Actor* actor = group->GetActor(i)) actor->Update(dt, steps);
  }
  for (int32_t i = 0; i < freeCount_; ++i)
    if (freeActors_[i]) freeActors_[i]->Update(dt, steps);
}

void ActorWorld::Render() {
  // Nothing is drawn until SetProjection has been called. Only group actors that have an animation
  // controller are drawn; free actors are not.
  if (!projection_ || !renderer_) return;
  for (int32_t g = 0; g < groupCount_; ++g) {
    ActorGroup* group = groups_[g];
    if (!group) continue;
    for (int32_t i = 0; i < group->Count(); ++i) {
      Actor* actor = group->GetActor(i);
      if (actor && actor->Animation()) actor->Animation()->Render(renderer_, *projection_);
    }
  }
}

void ActorWorld::InitFromScene() {
  // initialised_ is set only near the end, so a call that returns early for want of a database,
  // scene or subset can be repeated later.
  if (initialised_) return;
  LogLevel(kLog, "\n<ActorWorld>\t-------------------------------------------------------\n");
  LogLevel(kLog, "<ActorWorld>\t ActorWorld init from MshScene : %s\n", "unknow");
  LogLevel(kLog, "<ActorWorld>\t-------------------------------------------------------\n-\n");
  if (!databases_ || !scene_) return;
  // A handle of 0 or less is taken as not found.
  int32_t db = databases_->FindDatabase(kDatabaseName);
  // A game whose scripts gave the database another name: the owner's.
  if (db <= 0) db = fallbackDatabase_;
  if (db <= 0) return;
  int32_t subsetA = MakeSubset(databases_, db, "ActorWorld actors", {"STA_actors", "STA_behaviors", "MSH", "directory"});
  if (subsetA == 0) return;
  int32_t queryA = databases_->CreateQuery(subsetA);
  if (Query* query = databases_->GetQuery(queryA)) {
    query->SelectTable("STA_actors");
    query->SelectTable("STA_actors.fkIDbehavior.STA_behaviors");
    query->SelectTable("STA_actors.fkIDMSH.MSH");
    query->SelectTable("STA_actors.fkIDMSH.MSH.fkIDdirectory.directory");
    // The query is executed once per actor sample, each time with the condition set to that
    // sample's name, or null for a missing sample.
    for (int32_t i = 0; i < scene_->GetActorSampleCount(); ++i) {
      ActorSample* sample = scene_->GetActorSample(i);
      query->SelectWhereString("STA_actors.actor_sz_enum", QueryCondition::kEqual, sample ? sample->name : nullptr);
      query->Execute(false);
    }
  }
  // Scene objects are built before actors, because BuildActors looks them up by their MSH.IDmsh
  // row index.
  BuildSceneObjects(subsetA);

  int32_t subsetB = 0;
  int32_t queryB = 0;
  // Without a sound world, subsetB stays 0 and BuildActors creates no sound joins, so actors get
  // no emitters.
  if (sounds_) {
    // kActorEmitters slots are reserved up front. BuildActors fills them in order, and only the
    // ones actually made are activated afterwards.
    sounds_->ReserveEmitters(kActorEmitters);
    subsetB = MakeSubset(databases_, db, "ActorWorld sounds", {"STA_sounds", "STA_soundcategories", "STA_soundgroups"});
    queryB = databases_->CreateQuery(subsetB);
    if (Query* query = databases_->GetQuery(queryB)) {
      query->SelectTable("STA_sounds");
      query->SelectTable("STA_sounds.fkIDsoundcategory.STA_soundcategories");
      query->SelectTable("STA_sounds.fkIDsoundcategory.STA_soundcategories.fkIDsoundgroup.STA_soundgroups");
      query->Execute(false);
    }
    // The order matters: categories look sounds up by index, and groups look categories up by
    // index.
    BuildSounds(subsetB);
    BuildCategories(subsetB);
    BuildGroups(subsetB);
  }
  BuildActors(subsetA, subsetB);
  if (sounds_) sounds_->ActivateEmitters(emitterCount_);

  // Subset B is freed here. Subset A is freed only after initialised_ is set.
  if (queryB) databases_->DeleteQuery(queryB);
  if (subsetB) databases_->DeleteDatabase(subsetB);
  LogLevel(kLog, "<ActorWorld>\t* end of Actors processing !\n-\n");
  LogLevel(kLog, "<ActorWorld>\t-------------------------------------------------------\n");
  LogLevel(kLog, "<ActorWorld>\t end of ActorWorld init\n");
  LogLevel(kLog, "<ActorWorld>\t-------------------------------------------------------\n-\n");
  initialised_ = 1;
  if (queryA) databases_->DeleteQuery(queryA);
  databases_->DeleteDatabase(subsetA);
}

void ActorWorld::BuildSceneObjects(int32_t subsetA) {
  // Row i of all three joins describes the same MSH row, so objects_[i] lines up with the row
  // index BuildActors finds through MSH.IDmsh.
  int32_t jId = databases_->CreateJoin(subsetA, "MSH.IDmsh");
  int32_t jDir = databases_->CreateJoin(subsetA, "MSH.fkIDdirectory.directory.szDirectory");
  int32_t jName = databases_->CreateJoin(subsetA, "MSH.szMSH");
  Join* ids = databases_->GetJoin(jId);
  Join* dirs = databases_->GetJoin(jDir);
  Join* names = databases_->GetJoin(jName);
  int32_t n = ids ? ids->GetNumRows() : 0;
  // The array is made only once; a later call reuses the existing count and slots.
  if (n > 0 && !objects_) {
    objects_ = NewPointerArray<SceneObject>(&block_, n);
    if (objects_) objectCount_ = n;
  }
  for (int32_t i = 0; i < objectCount_; ++i) {
    char path[520];
    // The path is directory/name. For example, "meshes" and "tree.msh" give "meshes/tree.msh"; a
    // missing join leaves that side empty, and snprintf truncates to 519 characters.
    std::snprintf(path, sizeof(path), "%s/%s", dirs ? dirs->GetString(i, ROW_INDEX) : "",
                  names ? names->GetString(i, ROW_INDEX) : "");
    void* memory = block_.Alloc(sizeof(SceneObject));
    // A failed allocation leaves the slot null. GetSceneObject then returns null, and actors using
    // that mesh get no animation.
    if (!memory) continue;
    objects_[i] = new (memory) SceneObject(&block_, renderer_, path, 32, 3, 1, 1, 1, nullptr, 1, 1, 72, 1, 1, 0);
  }
  databases_->DeleteJoin(jId);
  databases_->DeleteJoin(jDir);
  databases_->DeleteJoin(jName);
}

void ActorWorld::BuildActors(int32_t subsetA, int32_t subsetB) {
  // These joins are read by ROW_KEY with the key found from the actor's enum name, so all five
  // describe the same STA_actors row.
  int32_t jBehaviour = databases_->CreateJoin(subsetA, "STA_actors.fkIDbehavior");
  int32_t jEnum = databases_->CreateJoin(subsetA, "STA_actors.actor_sz_enum");
  int32_t jGroup = databases_->CreateJoin(subsetA, "STA_actors.fkIDsoundgroup");
  int32_t jMesh = databases_->CreateJoin(subsetA, "STA_actors.fkIDMSH");
  int32_t jMeshId = databases_->CreateJoin(subsetA, "MSH.IDmsh");
  int32_t jGroupId = subsetB ? databases_->CreateJoin(subsetB, "STA_soundgroups.IDsoundgroup") : 0;
  int32_t jMinRadius = subsetB ? databases_->CreateJoin(subsetB, "STA_soundgroups.soundgroup_f_minradiusfactor") : 0;
  int32_t jMaxRadius = subsetB ? databases_->CreateJoin(subsetB, "STA_soundgroups.soundgroup_f_maxradiusfactor") : 0;
  Join* behaviours = databases_->GetJoin(jBehaviour);
  Join* enums = databases_->GetJoin(jEnum);
  Join* groupKeys = databases_->GetJoin(jGroup);
  Join* meshKeys = databases_->GetJoin(jMesh);
  Join* meshIds = databases_->GetJoin(jMeshId);
  Join* groupIds = databases_->GetJoin(jGroupId);
  Join* minRadius = databases_->GetJoin(jMinRadius);
  Join* maxRadius = databases_->GetJoin(jMaxRadius);
  LogLevel(kLog, "<ActorWorld>\t* processing Actors...\n");

  int32_t sectors = scene_->GetActorSectorCount();
  // One group per actor sector, with the array allocated only once.
  if (!groups_ && sectors > 0) {
    groups_ = NewPointerArray<ActorGroup>(&block_, sectors);
    if (groups_) groupCount_ = sectors;
  }
  // Restarts at 0, so emitter slots are numbered from 0 in the order actors are created.
  emitterCount_ = 0;
  for (int32_t i = 0; i < groupCount_; ++i) {
    ActorSector* sector = scene_->GetActorSector(i);
    void* memory = block_.Alloc(sizeof(ActorGroup));
    // A missing sector or a full block leaves the group slot null, and Update and Render skip it.
    if (!memory || !sector) continue;
    ActorGroup* group = new (memory) ActorGroup(&block_);
    groups_[i] = group;
    // One slot per placed object, so slot j holds the actor of sector object j.
    group->Reserve(sector->ObjectCount());
    for (int32_t j = 0; j < sector->ObjectCount(); ++j) {
      SectorObject* placed = sector->Object(j);
      // The placed object's intValue selects the actor sample, and the sample's name is then
      // looked up in actor_sz_enum to find the actor row.
      ActorSample* sample = placed ? scene_->GetActorSample(placed->intValue) : nullptr;
      if (!sample || !sample->name || !enums) continue;
      int32_t key = enums->FindIndexFromStringData(sample->name, ROW_KEY);
      if (key < 0) continue;
      Actor* actor = CreateActor(behaviours ? behaviours->GetInt(key, ROW_KEY) : 0);
      if (!actor) continue;
      group->SetActor(j, actor);
      if (sounds_ && groupIds && groupKeys) {
        // o is the STA_soundgroups row of the actor's sound group. BuildGroups made sound group t
        // from row t of that same join, so o serves for both GetGroup and the radius joins.
        int32_t o = groupIds->FindIndexFromIntData(groupKeys->GetInt(key, ROW_KEY), ROW_INDEX);
        // Actors past the reserved emitter places play no sound.
        if (o >= 0 && emitterCount_ < kActorEmitters) {
          WorldSoundEmitter* emitter = sounds_->CreateEmitter(emitterCount_);
          if (emitter) {
            emitter->SetGroup(sounds_->GetGroup(o));
            // The table radii are factors scaled by the placed object's floatValue; for example, a
            // factor of 0.5 with floatValue 40 gives 20.
            emitter->SetMinDistance(minRadius->GetFloat(o, ROW_INDEX) * placed->floatValue);
            emitter->SetMaxDistance(maxRadius->GetFloat(o, ROW_INDEX) * placed->floatValue);
            actor->SetEmitter(emitter);
            ++emitterCount_;
          }
        }
      }
      // The mesh key is mapped to its MSH row, which is the index of the scene object built for
      // that mesh.
      int32_t mesh = meshKeys ? meshKeys->GetInt(key, ROW_KEY) : 0;
      if (mesh > 0 && meshIds) {
        SceneObject* object = GetSceneObject(meshIds->FindIndexFromIntData(mesh, ROW_INDEX));
        if (object) {
          void* place = block_.Alloc(sizeof(AnimationController));
          // The controller is placement-made in block memory, and the Actor destructor destroys it
          // and releases the memory.
          if (place) actor->SetAnimation(new (place) AnimationController(object));
        }
      }
      // The emitter is attached before the position is set, so SetPosition moves the emitter as
      // well.
      actor->SetPosition(placed->position);
      LogLevel(kLog, "<ActorWorld>\tActor [%i/%i] created ( %s - %s )\n", j + 1, sector->ObjectCount(),
               placed->name ? placed->name : "", sample->name);
    }
  }
  // Handles of 0 belong to sound joins that were never created without subset B.
  for (int32_t h : {jBehaviour, jEnum, jGroup, jMesh, jMeshId, jGroupId, jMinRadius, jMaxRadius})
    if (h) databases_->DeleteJoin(h);
}
