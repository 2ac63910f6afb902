#pragma once
// The live actors of a race scene and all of its sounds, built from the
// scene's actor placements and the game database's actor and sound tables
// (STA_actors, STA_behaviors, MSH, directory, STA_sounds,
// STA_soundcategories, STA_soundgroups of "ZDServerDB"). Each frame it
// moves the sound listener with the camera, updates the actors and draws
// their animated meshes.
#include <cstdint>

#include "core/MemoryBlock.h"
#include "core/Vector3.h"

class Actor;
class ActorGroup;
class DatabaseManager;
class MultiApiGraphic;
class SceneData;
class SceneObject;
class SoundWorld;
struct Projection;

class ActorWorld {
public:
  static constexpr int32_t kBlockSize = 1024 * 1024;
  static constexpr int32_t kActorEmitters = 512;

  // The references are kept only when both renderer and scene are given.
  ActorWorld(MultiApiGraphic* renderer, SoundWorld* sounds, SceneData* scene, DatabaseManager* databases);
  virtual ~ActorWorld();
  ActorWorld(const ActorWorld&) = delete;
  ActorWorld& operator=(const ActorWorld&) = delete;

  // Behaviour 2 makes an animated actor, any other a static one.
  virtual Actor* CreateActor(int32_t behaviour);

  // Builds the scene objects, the sound content, the actors and their
  // emitters; does nothing the second time.
  void InitFromScene();
  // The database whose tables describe the actors and sounds, by name.
  static constexpr const char* kDatabaseName = "ZDServerDB";
  // The database InitFromScene reads when none is named kDatabaseName (the
  // race view gives the game server's game database); 0 for none.
  void SetFallbackDatabase(int32_t handle) { fallbackDatabase_ = handle; }
  bool Initialised() const { return initialised_ != 0; }

  void ShareLights(SceneObject* object);
  void ReserveFreeActors(int32_t n);
  Actor* CreateFreeActor(int32_t i);

  void SetListenerPosition(const Vector3& p);
  void SetListenerVelocity(const Vector3& v);
  void SetListenerOrientation(const Vector3& front, const Vector3& top);

  void Update(float dt, int32_t steps);
  void SetProjection(const Projection* projection) { projection_ = projection; }
  void Render();

  int32_t GroupCount() const { return groupCount_; }
  ActorGroup* GetGroup(int32_t i) const { return i >= 0 && i < groupCount_ ? groups_[i] : nullptr; }
  SceneObject* GetSceneObject(int32_t i) const { return i >= 0 && i < objectCount_ ? objects_[i] : nullptr; }
  // The emitters made for actors by the last InitFromScene.
  int32_t ActorEmitterCount() const { return emitterCount_; }
  SoundWorld* Sounds() const { return sounds_; }
  MemoryBlock* Block() { return &block_; }

private:
  // Steps of InitFromScene; handles are the database manager's.
  void BuildSceneObjects(int32_t subsetA);
  void BuildSounds(int32_t subsetB);
  void BuildCategories(int32_t subsetB);
  void BuildGroups(int32_t subsetB);
  void BuildActors(int32_t subsetA, int32_t subsetB);
  void Destroy();

  MemoryBlock block_;
  SoundWorld* sounds_;
  DatabaseManager* databases_;
  int32_t fallbackDatabase_ = 0;
  MultiApiGraphic* renderer_ = nullptr;
  int32_t initialised_ = 0;
  SceneData* scene_ = nullptr;
  const Projection* projection_ = nullptr;
  ActorGroup** groups_ = nullptr;
  int32_t groupCount_ = 0;
  Actor** freeActors_ = nullptr;
  int32_t freeCount_ = 0;
  SceneObject** objects_ = nullptr;
  int32_t objectCount_ = 0;
  int32_t emitterCount_ = 0;
  Vector3 listenerPosition_, listenerVelocity_, listenerFront_, listenerTop_;
};
