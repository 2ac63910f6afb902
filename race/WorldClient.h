#pragma once
// The race as a playing machine shows it: a race world whose runners take
// the snapshots the race server sends (the received runners), a second set
// of display runners moved smoothly towards them every frame, the 3D course,
// sky and clouds, the horses in their stable colours with shadows and dust,
// the start car or gate, distance markers, hurdles, the fault flag and the
// camera vehicle, rain, the actor world (flags, crowd) and the sound world
// with the race's own four emitters, one or two views with their cameras,
// the culling that fills each view's command chain and the render pass that
// draws the views.
//
// Loading reports its progress to the GUI root as ("Loading", text,
// fraction) messages and ends with ("EndLoading").
#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "core/MemoryBlock.h"
#include "core/Vector3.h"
#include "race/RaceViewState.h"
#include "race/RaceWorld.h"
#include "render/GraphicCommand.h"
#include "render/RenderRecords.h"
#include "scene/FollowCamera.h"
#include "scene/Projection.h"
#include "scene/ZoomCamera.h"

class HorseModels;
class HorseShadows;
class LodInstance;
class MultiApiGraphic;
class RaceActorWorld;
class RainEmitter;
class ReplicatedActor;
class RunnerFlow;
class RunnerSmoother;
class SceneObject;
class SoundMultiAPI;
class SoundWorld;
class WorldSoundEmitter;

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
  static constexpr int32_t kCameraModeCount = 4;
  // Camera-mode flags: track cameras for view 0 and view 1, the debug mesh
  // over the focused runner, and a spare one the scripts may keep.
  enum CameraMode : int32_t {
    kModeTrackView0 = 0,
    kModeTrackView1 = 1,
    kModeDebug = 2,
    kModeSpare = 3,
  };
  enum Emitter : int32_t { kEmitterGait = 0, kEmitterAmbiance = 1, kEmitterStart = 2, kEmitterRain = 3, kEmitterCount = 4 };
  static constexpr int32_t kMarkerCount = 5;
  // The scene files the loader reads besides the world.
  static constexpr const char* kSkyFile = "msh/sky_z01_vg.MSH";
  static constexpr const char* kCarFile = "msh/hippo/blocks/car.msh";
  static constexpr const char* kGateRightFile = "msh/hippo/blocks/start_droite.msh";
  static constexpr const char* kGateLeftFile = "msh/hippo/blocks/start_gauche.msh";
  static constexpr const char* kFaultFlagFile = "msh/hippo/Blocks/flag_fault.msh";
  static constexpr const char* kDistanceFile = "msh/hippo/blocks/distance.msh";
  static constexpr const char* kCameraVehicleFile = "msh/hippo/blocks/betacam.msh";
  static constexpr const char* kDebugFile = "msh/Debug.msh";
  static constexpr const char* kRainTexture = "Textures/FX/rain.tga";
  // How high over a runner's feet its label's tip floats.
  static constexpr float kLabelHeight = 2.8f;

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
    // The same camera with the sky's far plane.
    Projection skyProjection;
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
  // The race's own clock: the server's time since the runners were off
  // (the first snapshot with a runner out of its start phase), 0 before.
  float GetRaceClock() const;
  void ApplyTextureFilter(int32_t setting);
  // Camera-mode flag mode (0 to 3) on or off; others are ignored.
  void SetCameraMode(int32_t mode, bool on);
  bool CameraMode(int32_t mode) const { return mode >= 0 && mode < kCameraModeCount && cameraModes_[mode] != 0; }
  // The direction the world's sun light shines in (down), which the
  // projected shadows fall along.
  Vector3 SunDirection() const;
  // The active camera of a view (its track camera or its follow camera).
  const Camera& ActiveCamera(int32_t view) const;

  // The viewport of the whole screen (split between the views); set before
  // the first render.
  void SetScreenViewport(const ViewportDesc& viewport);

  ReplicatedActor* Flow() const;
  Runner* DisplayRunner(int32_t i) const;
  // The display runner in the lead (by the last ranking), null without
  // runners.
  Runner* Leader() const;
  int32_t ViewCount() const { return viewCount_; }
  View& GetView(int32_t i) { return views_[i]; }
  const View& GetView(int32_t i) const { return views_[i]; }
  ZoomCamera& TrackCamera(int32_t i) { return trackCameras_[i]; }
  HorseModels* Horses() const { return horses_; }
  SceneObject* WorldScene() const { return worldScene_; }
  SceneObject* Sky() const { return sky_; }
  SceneObject* StartCar() const { return car_; }
  SceneObject* StartGate() const { return gate_; }
  SceneObject* HurdleMesh() const { return hurdle_; }
  SceneObject* CameraVehicle() const { return cameraVehicle_; }
  SceneObject* DebugMesh() const { return debug_; }
  HorseShadows* Shadows() const { return shadows_; }
  SoundWorld* Sounds() const { return soundWorld_; }
  RaceActorWorld* Actors() const { return actors_; }
  WorldSoundEmitter* SoundEmitter(int32_t which) const {
    return which >= 0 && which < kEmitterCount ? emitters_[which] : nullptr;
  }
  RainEmitter* Rain() const { return rain_; }
  bool StartCarVisible() const { return carVisible_; }
  const Matrix4& StartCarTransform() const { return carTransform_; }
  // Runs the display-object draws of the last render (placed objects,
  // shadows, dust): the number of placed draws in the last pass.
  int32_t PlacedDrawCount() const { return placedCount_; }
  bool RunnerVisible(int32_t i) const { return i >= 0 && i < runnerCount_ && visible_[i] != 0; }
  float Weather() const { return weather_; }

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
  void SendLoading(int32_t row, float fraction);
  void SetUpViews();
  void SetUpTrackCameras();
  void BuildStartTransform();
  Matrix4 CourseFrame(float distance) const;
  void LoadWorldScene();
  void LoadSky();
  void LightWorld();
  void NameHorseTextures();
  void SetUpSounds();
  void LoadPlacedObjects();
  SceneObject* LoadObject(const char* fileName, int32_t cullMode);
  void UpdateStartCar(float dt);
  void UpdateField(float dt);
  bool WaitingForFirstSnapshot() const;
  // Render helpers: a level drawn by a transform of its own, and the placed
  // objects of one view.
  void DrawLevel(LodInstance* level, const Matrix4& transform);
  bool LevelInView(const View& view, LodInstance* level, const Vector3& centre) const;
  void DrawStartObjects(const View& view);
  void DrawFaultFlag(const View& view);
  void DrawMarkers(const View& view);
  void DrawCameraVehicle(const View& view);
  void DrawHurdles(const View& view);
  void DrawShadowsAndDust();
  // The projected shadows: each model's shadow mesh material, the light
  // that casts them, their aim (culling) and the pass that draws the
  // horses into their shadow textures (start of the render).
  void UseProjectedShadows();
  bool ProjectedShadows() const;
  void AimProjectedShadows();
  void DrawShadowTextures();
  void DrawDebug(const View& view);
  // The runners' labels over the visible runners, facing the
  // view's camera; and the label materials by the views' focus.
  void DrawLabels(const CameraBase& camera);
  void UpdateLabelMaterials();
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
  // The server's time at which the runners were seen off, below 0 before.
  float offTime_ = -1.0f;
  Matrix4 startTransform_;
  FogDesc fog_;
  float wheelAngle_ = 0.0f;
  // Commands of the render pass, rebuilt every frame, and the transforms of
  // its placed draws (reserved once, so the commands may point into them).
  std::vector<GraphicCommand> pass_;
  std::vector<Matrix4> placed_;
  int32_t placedCount_ = 0;
  ViewportDesc screen_;

  int32_t cameraModes_[kCameraModeCount] = {0, 0, 0, 0};
  // The world scene and the sky have blocks of their own.
  static constexpr int32_t kWorldBlockSize = 0x1E00000;
  static constexpr int32_t kSkyBlockSize = 0x100000;
  MemoryBlock worldBlock_{MEMBLOCK_MANAGED, kWorldBlockSize, "World Scene"};
  MemoryBlock skyBlock_{MEMBLOCK_MANAGED, kSkyBlockSize, "Sky"};
  SceneObject* sky_ = nullptr;
  GraphicCommand skyEmpty_;
  HorseShadows* shadows_ = nullptr;
  SoundWorld* soundWorld_ = nullptr;
  RaceActorWorld* actors_ = nullptr;
  WorldSoundEmitter* emitters_[kEmitterCount] = {};
  RainEmitter* rain_ = nullptr;
  SceneObject* car_ = nullptr;
  SceneObject* gate_ = nullptr;
  SceneObject* flag_ = nullptr;
  SceneObject* distance_ = nullptr;
  SceneObject* cameraVehicle_ = nullptr;
  SceneObject* hurdle_ = nullptr;
  SceneObject* debug_ = nullptr;
  Vector3 hurdleCentre_;
  // The shadow textures are cleared to white: what the horse does not
  // cover leaves the ground as it is.
  ClearValues shadowClear_{0xFFFFFFFFu, 1.0f, 0.0f, CLEAR_COLOUR};
  // The renderer's own target clear values, put back after the shadows.
  ClearValues targetClear_;
  Matrix4 carTransform_;
  float carSpeed_ = 9.0f;
  float carPosition_ = 0.0f;
  bool carVisible_ = true;
  float gateAngle_ = 0.0f;
  Matrix4 markers_[kMarkerCount];
  float cameraDistance_ = 0.0f;
  // The wind the rain follows, and the camera it falls round.
  Vector3 rainWind_;
  Projection rainCamera_;
};

// The received runner state of a race view (the server's viewFlow hook).
ReplicatedActor* WorldClientFlow(WorldClient* view);
