#pragma once
// Scenery of the race course (flags, banners) whose animation turns to face
// the race's wind and plays faster in stronger wind.
#include "core/Matrix4.h"
#include "race/Actor.h"
#include "race/ActorWorld.h"

class RaceViewState;

class RaceActor : public Actor {
public:
  RaceActor(MemoryBlock* block, RaceViewState* view) : Actor(block), view_(view) {}
  void Update(float dt, int32_t steps) override;

  // Play speed for a wind of that strength before the random jitter.
  static float WindSpeed(float strength);
  // Angle about the vertical axis facing the wind (x, z).
  static float WindAngle(const Vector3& wind);

private:
  int32_t firstUpdate_ = 1;
  Matrix4 orientation_;
  RaceViewState* view_;
};

// The race view's actor world: behaviour 2 makes race actors.
class RaceActorWorld : public ActorWorld {
public:
  RaceActorWorld(RaceViewState* view, MultiApiGraphic* renderer, SoundWorld* sounds, SceneData* scene,
                 DatabaseManager* databases)
      : ActorWorld(renderer, sounds, scene, databases), view_(view) {}
  Actor* CreateActor(int32_t behaviour) override;

private:
  RaceViewState* view_;
};
