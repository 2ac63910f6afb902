#pragma once
// The race view's own sound emitters, each bound to one sound group by name
// and reading the race view every frame: the hoof beats of the followed
// horse, the rumble of the field, the sounds of a gallop start and the rain.
#include "sound/WorldSoundEmitter.h"

class RaceViewState;

// Hoof beats of the horse camera 0 follows: faster as it runs faster, and a
// slow walk sound now and then while it stands.
class GaitSoundEmitter : public WorldSoundEmitter {
public:
  GaitSoundEmitter(SoundMultiAPI* api, RaceViewState* view) : WorldSoundEmitter(api), view_(view) {}
  void Update(float dt, int32_t steps) override;
  // Seconds to the next hoof beat at speed for a gait of reference speed.
  static float GaitDelay(int32_t raceType, float referenceSpeed, float speed);
  static float MinimumDelay(int32_t raceType);
  int32_t GaitCategory() const { return gaitCategory_; }

private:
  RaceViewState* view_;
  int32_t gaitCategory_ = -1;
  int32_t walkCategory_ = -1;
  float minimumDelay_ = 1.0f;
};

// The field's rumble at the runners' mean position, widened by their spread.
class AmbianceSoundEmitter : public WorldSoundEmitter {
public:
  AmbianceSoundEmitter(SoundMultiAPI* api, RaceViewState* view) : WorldSoundEmitter(api), view_(view) {}
  void Update(float dt, int32_t steps) override;

private:
  RaceViewState* view_;
  int32_t fieldCategory_ = -1;
};

// At the start point: looping sounds while near, the others once when the
// race time reaches 10 s.
class StartSoundEmitter : public WorldSoundEmitter {
public:
  StartSoundEmitter(SoundMultiAPI* api, RaceViewState* view) : WorldSoundEmitter(api), view_(view) {}
  void Update(float dt, int32_t steps) override;

private:
  RaceViewState* view_;
  int32_t previous_ = 0;
  int32_t current_ = 0;
};

// The rain's looping sounds, on the ground under the camera.
class RainSoundEmitter : public WorldSoundEmitter {
public:
  RainSoundEmitter(SoundMultiAPI* api, RaceViewState* view) : WorldSoundEmitter(api), view_(view) {}
  void Update(float dt, int32_t steps) override;

private:
  RaceViewState* view_;
};
