#pragma once
// Plays the animations of one scene object, chooses the level of detail
// from the object's projected size and draws it. The owner places the
// object by writing the world matrix (its translation row is the object's
// position) and selects an animation before the first render.
//
// The controller's chain: {GC_LoadWorldMatrix, world matrix}
// {GC_Callback, the controller} then the chosen level's module chain (the
// second record of its draw block). The callback, run by the renderer as
// the chain executes, shows the frame of the controller's time in every
// module of the chosen level.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/GraphicCommand.h"

class LodInstance;
class MultiApiGraphic;
class SceneObject;
struct Projection;

class AnimationController : public GraphicCallback {
public:
  // Sizes on screen at or below this fraction take the coarsest level.
  static constexpr float kCoarsestSize = 0.05f;

  // The controller does not own the object.
  explicit AnimationController(SceneObject* object);

  // The current animation becomes index (nothing when it is not one of the
  // object's); a positive duration wraps the time below it.
  void SetAnimation(int32_t index, float time);
  // Moves the time on by dt. Past the end of the current animation the time
  // wraps and the next animation becomes current (its own duration wraps
  // the time again); an animation of duration 0 keeps the time unwrapped.
  void Advance(int32_t next, float dt);
  // Draws the object when its sphere (centre at the world matrix's
  // translation, radius of the finest level) is in view of projection.
  void Render(MultiApiGraphic* renderer, const Projection& projection);
  // The sphere test, and on success the choice of level from the projected
  // size; true when the object is in view.
  bool SelectLevel(const Projection& projection);
  // Run by GC_Callback: the chosen level shows the frame of the time.
  void Callback() override;

  Matrix4 worldMatrix;
  int32_t levelBias = 0;

  SceneObject* Object() const { return object_; }
  int32_t CurrentAnimation() const { return current_; }
  float Time() const { return time_; }
  int32_t ChosenLevel() const { return chosenLevel_; }
  const Vector3& SphereCentre() const { return sphereCentre_; }
  float SphereRadius() const { return sphereRadius_; }
  GraphicCommand* Chain() { return chain_; }

  // The level among levelCount for a sphere of radius r at view-space depth
  // |viewZ| seen through a lens of cot: the finest for large sizes, the
  // coarsest at or below kCoarsestSize, between them by the size.
  static int32_t ChooseLevel(float viewZ, float r, float cot, int32_t levelCount, int32_t bias);

private:
  float DurationOf(int32_t index) const;
  // t reduced by d until it is below d (d > 0).
  static float Wrap(float t, float d);

  SceneObject* object_;
  GraphicCommand chain_[2];
  int32_t current_ = -1;
  int32_t chosenLevel_ = 0;
  float time_ = -1.0f;
  LodInstance* chosenLod_ = nullptr;
  Vector3 sphereCentre_;
  float sphereRadius_ = 0.0f;
};
