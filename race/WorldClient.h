#pragma once
// The race as a playing machine shows it: a race world whose runners take
// the snapshots the race server sends (the received runners), a second set
// of display runners moved smoothly towards them every frame, the 3D course
// and horses, one or two views with their cameras, the culling that fills
// each view's command chain and the render pass that draws the views.
#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "race/RaceViewState.h"
#include "race/RaceWorld.h"
#include "render/GraphicCommand.h"
#include "render/RenderRecords.h"
#include "scene/FollowCamera.h"
#include "scene/Projection.h"
#include "scene/ZoomCamera.h"

class HorseModels;
class MultiApiGraphic;
class ReplicatedActor;
class RunnerFlow;
class RunnerSmoother;
class SceneObject;
class SoundMultiAPI;

class WorldClient : public RaceWorld, public RaceViewState {
public:
  static constexpr const char* kPoolName = "World ZD Client";
  static constexpr int32_t kMaxViews = 2;
  static constexpr int32_t kTrackCameraCount = 15;
  static constexpr uint8_t kNoRunner = 255;
  static constexpr float kFieldOfView = 54.4f;
  static constexpr float kNearPlane = 2.0f;
  // Weather above this brings clouds, rain and the rain sound.
  static constexpr float kRainWeather = 0.6f;

  // One view of the race: what its camera looks at and what it draws.
  struct View {
    int32_t focus = 0;
    // The commands culling appends (GC_Call of visible scene levels),
    // rebuilt every frame; chain points at its first record.
    std::vector<GraphicCommand> culled;
    GraphicCommand* chain = nullptr;
    Projection projection;
    ViewportDesc viewport;
    bool trackCameraMode = false;
    int32_t activeTrackCamera = 1;
    FollowCamera followCamera;
  };

  // Loads the race of the server's current race row for the descriptor.
  // sound may be null (no sound world); extra goes to the race world.
  WorldClient(RaceDescriptor* descriptor, MultiApiGraphic* renderer, SoundMultiAPI* sound, int32_t extra,
              GuiManager* gui, ZDServer* server);
  ~WorldClient() override;

  // Places the received runner and the display runner of that index alike.
  void PlaceRunner(int32_t index, float distance, float lateral, float forwardSpeed, float lateralSpeed) override;
  // The base's per-step update: the client's frame update.
  void Update(float dt) override { ClientUpdate(dt); }
  void ClientUpdate(float dt);
  void UpdateCameras(float dt);
  void CullObjects();
  void Render();

  // Runner under the screen point (x, y in [-1, 1], y down), 255 when none
  // lies within 2 of the ray.
  uint8_t Pick(float x, float y) const;
  // Screen position (x / z, y / z) of a world point in view 0, (5000, 5000)
  // when not visible.
  void ProjectRunner(const Vector3& position, Vector3* out) const;
  void SetCameraFocus(int32_t camera, int32_t runner);
  int32_t GetCameraFocus(int32_t camera) const;
  float GetRaceSpeed() const;
  float GetClientRaceTime() const;
  void ApplyTextureFilter(int32_t setting);

  // The viewport of the whole screen (split between the views); set before
  // the first render.
  void SetScreenViewport(const ViewportDesc& viewport);

  ReplicatedActor* Flow() const;
  RunnerSmoother& Smoother() const { return *smoother_; }
  Runner* DisplayRunner(int32_t i) const;
  Runner* const* DisplayRunners() const { return display_.data(); }
  int32_t ViewCount() const { return viewCount_; }
  View& GetView(int32_t i) { return views_[i]; }
  const View& GetView(int32_t i) const { return views_[i]; }
  ZoomCamera& TrackCamera(int32_t i) { return trackCameras_[i]; }
  HorseModels* Horses() const { return horses_; }
  SceneObject* WorldScene() const { return worldScene_; }
  bool RunnerVisible(int32_t i) const { return i >= 0 && i < runnerCount_ && visible_[i] != 0; }
  const Matrix4& StartTransform() const { return startTransform_; }
  float Weather() const { return weather_; }
  const FogDesc& Fog() const { return fog_; }

  // --- RaceViewState ---
  int32_t RaceType() const override { return raceType_; }
  Vector3 Wind() const override;
  bool GetFollowedHorse(FollowedHorse* out) const override;
  Vector3 FieldCentre() const override { return centroid_; }
  Vector3 FieldVelocity() const override { return centroidVelocity_; }
  float FieldSpread() const override { return spread_; }
  float RaceTime() const override { return raceTime_; }
  Vector3 StartPoint() const override;
  Vector3 CameraEye() const override;

private:
  void SetUpViews();
  void SetUpTrackCameras();
  void BuildStartTransform();
  void LoadWorldScene();
  void UpdateField(float dt);
  const CameraBase& ActiveCamera(int32_t view) const;
  bool WaitingForFirstSnapshot() const;

  MultiApiGraphic* renderer_;
  SoundMultiAPI* sound_;
  SceneObject* worldScene_ = nullptr;
  HorseModels* horses_ = nullptr;
  Vector3 centroid_;
  Vector3 centroidVelocity_;
  float spread_ = 0.0f;
  float meanDistance_ = 0.0f;
  int32_t viewCount_ = 1;
  View views_[kMaxViews];
  ZoomCamera trackCameras_[kTrackCameraCount];
  bool cameraReset_ = false;
  float weather_ = 0.0f;
  RunnerFlow* flow_ = nullptr;
  RunnerSmoother* smoother_ = nullptr;
  std::vector<Runner*> display_;
  std::vector<uint8_t> visible_;
  bool hadSnapshot_ = false;
  Matrix4 startTransform_;
  FogDesc fog_;
  float wheelAngle_ = 0.0f;
  // Commands of the render pass, rebuilt every frame.
  std::vector<GraphicCommand> pass_;
  ViewportDesc screen_;
};

// The received runner state of a race view (the server's viewFlow hook).
ReplicatedActor* WorldClientFlow(WorldClient* view);
