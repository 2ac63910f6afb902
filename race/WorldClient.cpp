/*
 * Runs the client side of a race. The constructor loads the world scene, views, sky, horses, sound
 * and actor worlds, display runners and optional rain, reporting loading progress to the GUI.
 * ClientUpdate advances one frame: the smoother carries the received runners in flow_ over to the
 * display runners, and the manager ranks them. The field's centroid and spread are then measured,
 * each view's cameras follow its focused runner, and rain, listener, actors and sound are updated
 * from view 0's active camera. Until the first snapshot arrives, only the track cameras move,
 * aimed at the start.
 */
#include "race/WorldClient.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "game/RaceDescriptor.h"
#include "game/ZDServer.h"
#include "gui/GuiManager.h"
#include "platform/CrtRandom.h"
#include "race/ActorWorld.h"
#include "race/HorseGaits.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/RaceActor.h"
#include "race/RaceManager.h"
#include "race/RainEmitter.h"
#include "race/Runner.h"
#include "race/RunnerFlow.h"
#include "race/RunnerSmoother.h"
#include "race/SmokeEmitter.h"
#include "race/TrackSpline.h"
#include "render/MultiApiGraphic.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "scene/SplineCurve.h"
#include "script/ScriptValue.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSoundEmitter.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// A placeholder the projections' scene call runs: the view's own commands
// follow in the render pass.
GraphicCommand gEmptyChain;

// The start car: its speed at the start, its gain per second, how far ahead
// of the first runner it drives while the field lines up, and where it
// leaves the course.
constexpr float kCarStartSpeed = 9.0f;
constexpr float kCarAcceleration = 2.0f;
constexpr float kCarLead = 8.0f;
constexpr float kCarExit = 800.0f;

}  // namespace

WorldClient::WorldClient(RaceDescriptor* descriptor, MultiApiGraphic* renderer, SoundMultiAPI* sound, int32_t extra,
                         GuiManager* gui, ZDServer* server)
    : RaceWorld(descriptor, extra, gui, server, kPoolName), renderer_(renderer), sound_(sound) {
  // Without a server the weather is 0, which also leaves the fog end at 0.
  weather_ = server != nullptr ? server->Col(GameColumn::CurrentRace_Desc_Meteo).GetFloat(server->CurrentRaceRow(), ROW_KEY)
                               : 0.0f;
  descriptor->weather = weather_;
  SendLoading(1, 0.25f);
  // Any non-zero view setting splits the screen into two views.
  viewCount_ = descriptor->viewSetting != 0 ? 2 : 1;
  char folder[260] = {0};
  // The folder is only logged; the world scene is loaded whatever GetWorldFolder returns.
  if (GetWorldFolder(folder, sizeof folder, descriptor->worldDetail))
    Log("------------------------- ZD : Chargement du world %s ---------------------------------------\n", folder);
  LoadWorldScene();
  SendLoading(4, 0.27f);
  SetUpViews();

  // The sound world and the actor world over the world scene.
  if (sound_ != nullptr) soundWorld_ = new SoundWorld(sound_);
  // The sound world, when there is a sound interface, is created before the actor world that
  // receives it. Without a world scene the actors get a null scene.
  actors_ = new RaceActorWorld(this, renderer_, soundWorld_, worldScene_ != nullptr ? worldScene_->Scene() : nullptr,
                               descriptor->databases);
  if (server != nullptr) actors_->SetFallbackDatabase(server->GetGameDatabase());
  actors_->InitFromScene();
  if (worldScene_ != nullptr) actors_->ShareLights(worldScene_);

  SetUpTrackCameras();
  LoadSky();
  SendLoading(2, 0.6f);

  // The horse set, lit by the world's first light set, its texture layers
  // named from the runners' stables and loaded at once.
  horses_ = new HorseModels(descriptor, renderer_, false,
                            worldScene_ != nullptr ? worldScene_->Lights().First() : nullptr, nullptr);
  // Texture layers are named before the horses' load chain is executed.
  NameHorseTextures();
  if (renderer_ != nullptr) renderer_->Execute(horses_->LoadChain());
  horses_->UseHorseLights();
  SendLoading(3, 0.95f);

  // The received flow over the race's runners, and the smoother.
  flow_ = new RunnerFlow(nullptr, false);
  // The flow works on the received runners; the display runners built below are the ones animated
  // and drawn.
  flow_->SetRunners(runners_.data(), runnerCount_);
  smoother_ = new RunnerSmoother();
  SetUpSounds();

  // Display runners, each set up from its entry like the received runner
  // of the same index (entries in grid order), bound to its horse.
  display_.assign(runnerCount_, nullptr);
  visible_.assign(runnerCount_, 0);
  // Entries are read by sorted row i. Without a server no entry is applied, but each display
  // runner still starts its model.
  Join* ids = server != nullptr ? &server->Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID) : nullptr;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    display_[i] = new Runner(this);
    if (i < horses_->RunnerCount()) {
      display_[i]->model = horses_->Model(i);
      display_[i]->gaitTables = reinterpret_cast<GaitTable*>(horses_->Gaits(0));
    }
    if (ids != nullptr) {
      const int32_t entry = ids->GetInt(i, ROW_SORTED);
      runners_[i]->InitFromEntry(entry, i);
      display_[i]->InitFromEntry(entry, i);
    }
    display_[i]->StartModel();
    // A non-zero controller highlights that runner's horse.
    if (display_[i]->controller != 0) horses_->Highlight(i);
  }
  smoother_->SetRunners(runners_.data(), display_.data(), runnerCount_);
  // From here the manager ranks the display runners; the destructor hands it the received ones
  // back.
  manager_->SetRunners(display_.data(), runnerCount_);

  SendLoading(5, 1.0f);
  shadows_ = new HorseShadows(descriptor, renderer_);
  UseProjectedShadows();
  ApplyTextureFilter(descriptor->textureFilter);

  if (weather_ > kRainWeather && renderer_ != nullptr) {
    rain_ = new RainEmitter(&block_, kRainTexture, renderer_);
    // The rate grows by 2.5 per unit of weather above kRainWeather. The rain camera and wind are
    // members that ClientUpdate refreshes each frame.
    rain_->SetRate((weather_ - kRainWeather) * 2.5f);
    rain_->SetCamera(&rainCamera_);
    rain_->SetWind(&rainWind_);
  }

  BuildStartTransform();
  LoadPlacedObjects();

  fog_.colour = 0xAAAAAA;
  fog_.mode = 25;
  fog_.start = 0.0f;
  // A weather of 2 ends the fog at 400; a weather of 0.5 or less gives an end of 0.
  fog_.end = weather_ > 0.5f ? 800.0f / weather_ : 0.0f;
  placed_.reserve(256);
  // Every view's focused runner wears the highlighted label.
  UpdateLabelMaterials();
  Log("------------------------- ZD : fin de chargement du world ---------------------------------------\n");
  // EndLoading is sent after the final progress message of 1.0.
  if (gui_ != nullptr) {
    ScriptArgList end;
    end.At(0)->SetString("EndLoading");
    end.SetCount(1);
    gui_->SendToRoot(end);
  }
}

WorldClient::~WorldClient() {
  // The view is unregistered only if the server still points at this one.
  if (server_ != nullptr && server_->GetRaceView() == this) server_->ClearRaceView();
  // The race manager goes on pointing at the display runners until the
  // base part is destroyed: give it the received runners back first.
  manager_->SetRunners(runners_.data(), runnerCount_);
  delete rain_;
  // The actor world's objects and the emitters it was handed go before the
  // sound world that owns the emitters.
  delete actors_;
  delete soundWorld_;
  delete shadows_;
  // The sky's release chain and its materials' release chain run before the sky object is deleted
  // below.
  if (sky_ != nullptr && renderer_ != nullptr) {
    renderer_->Execute(sky_->ReleaseChain());
    if (sky_->Materials() != nullptr) renderer_->Execute(sky_->Materials()->ReleaseChain());
  }
  // Objects never created are null, which delete accepts.
  for (SceneObject* object : {sky_, car_, gate_, flag_, distance_, cameraVehicle_, hurdle_, debug_}) delete object;
  delete smoother_;
  delete flow_;
  for (Runner* r : display_) delete r;
  display_.clear();
  delete horses_;
  delete worldScene_;
}

void WorldClient::SendLoading(int32_t row, float fraction) {
  // Without a GUI or a server, no progress is reported.
  if (gui_ == nullptr || server_ == nullptr) return;
  DatabaseManager* databases = server_->GetDatabaseManager();
  DatabaseObject* game = databases != nullptr ? databases->GetDatabase(server_->GetGameDatabase()) : nullptr;
  // row keys the loading step's entry, whose text key is looked up in the local strings. A missing
  // string is sent as empty text, with the fraction as the third argument.
  const int32_t text = game != nullptr ? game->GetIntData("Chargements.fkszIDNom", ROW_KEY, row) : 0;
  Join* strings = server_->LocalStrings();
  const char* localised = strings != nullptr ? strings->GetString(text, ROW_KEY) : nullptr;
  ScriptArgList message;
  message.At(0)->SetString("Loading");
  message.At(1)->SetString(localised != nullptr ? localised : "");
  message.At(2)->SetFloat(fraction);
  message.SetCount(3);
  gui_->SendToRoot(message);
}

void WorldClient::SetUpViews() {
  const int32_t setting = descriptor_->viewSetting;
  // All kMaxViews views are set up, even when viewCount_ is 1.
  for (int32_t v = 0; v < kMaxViews; ++v) {
    View& view = views_[v];
    view.focus = 0;
    float aspect = 4.0f / 3.0f;
    // Setting 1 splits a 4:3 screen side by side into 2:3 views; setting 2 stacks 8:3 views.
    if (setting == 1) aspect = 2.0f / 3.0f;
    if (setting == 2) aspect = 8.0f / 3.0f;
    // A far clip not beyond the near plane falls back to 1000; the sky projection always reaches
    // 10000.
    const float far = descriptor_->farClip > kNearPlane ? descriptor_->farClip : 1000.0f;
    view.projection.Set(kFieldOfView, aspect, kNearPlane, far);
    view.projection.SetSceneChain(&gEmptyChain);
    view.skyProjection.Set(kFieldOfView, aspect, kNearPlane, 10000.0f);
    view.skyProjection.SetSceneChain(&gEmptyChain);
    view.followCamera.distance = setting == 1 ? 5.0f : 8.0f;
    view.followCamera.height = setting == 2 ? 1.0f : 2.0f;
    view.culled.reserve(256);
  }
  rainCamera_.Set(kFieldOfView, 4.0f / 3.0f, kNearPlane, 1000.0f);
  SetScreenViewport(ViewportDesc());
}

void WorldClient::SetScreenViewport(const ViewportDesc& viewport) {
  screen_ = viewport;
  const int32_t setting = descriptor_->viewSetting;
  for (int32_t v = 0; v < kMaxViews; ++v) {
    ViewportDesc& out = views_[v].viewport;
    out = viewport;
    if (setting == 1) {
      // A 1280-wide screen with setting 1 gives two 640-wide views, at x 0 and 640 from the
      // screen's left.
      out.width = viewport.width / 2;
      out.x = viewport.x + static_cast<uint32_t>(v) * out.width;
    } else if (setting == 2) {
      out.height = viewport.height / 2;
      out.y = viewport.y + static_cast<uint32_t>(v) * out.height;
    }
  }
}

void WorldClient::SetUpTrackCameras() {
  SplineCurve* curve = track_->GetCurve();
  const float start = track_->GetStartMark();
  const float zone = track_->GetZoneLength();
  // Camera k stands at start + k zone lengths. Its curvature is the mean of three samples 1 apart.
  for (int32_t k = 0; k < kTrackCameraCount; ++k) {
    ZoomCamera& camera = trackCameras_[k];
    const float z = start + static_cast<float>(k) * zone;
    const float c = (track_->Curvature(z - 1.0f) + track_->Curvature(z) + track_->Curvature(z + 1.0f)) / 3.0f;
    const Vector3 t = track_->Heading(z);
    Vector3 p1;
    Vector3 p0;
    if (curve != nullptr) curve->GetPoints(z, &p1, &p0);
    const Vector3 d = p0 - p1;
    // A non-negative curvature aims 3 ahead on curve 1; a negative one aims 3 back on curve 0.
    const Vector3 aim = c >= 0.0f ? p1 + t * 3.0f : p0 - t * 3.0f;
    // Even cameras stand beyond curve 1 by a tenth of the track's width, odd ones beyond curve 0.
    Vector3 eye = (k % 2 == 0) ? p1 - d * 0.1f : p0 + d * 0.1f;
    const float r = static_cast<float>(platform::VisualRandom().Next());
    // The eye is lifted 2.5 plus an amount drawn from the visual random stream.
    eye.y += r * 0.000137333f + 2.5f;
    camera.eye = eye;
    camera.up = Vector3(0.0f, 1.0f, 0.0f);
    camera.target = aim;
    camera.previousTarget = aim;
    camera.targetPosition = aim;
  }
}

Matrix4 WorldClient::CourseFrame(float s) const {
  SplineCurve* curve = track_->GetCurve();
  const Vector3 t = track_->Heading(s);
  const Vector3 u(0.0f, 1.0f, 0.0f);
  // c points across the track with length railClearance_. The origin is offset by c from the
  // rail's curve, added on curve 0 and subtracted on curve 1, then moved runnerLength_ ahead along
  // the heading.
  const Vector3 c = u.Cross(t) * railClearance_;
  Vector3 p1;
  Vector3 p0;
  if (curve != nullptr) curve->GetPoints(s, &p1, &p0);
  const Vector3 origin = track_->GetDirection() == -1 ? p0 + c + t * runnerLength_ : p1 - c + t * runnerLength_;
  const Matrix4 frame = Matrix4FromRows(c, u, t, origin);
  Matrix4 turn;
  // The frame is then combined with the half turn built by SetRotation(1, kPi).
  turn.SetRotation(1, kPi);
  Matrix4 out;
  out.MultiplyAffine(frame, turn);
  return out;
}

void WorldClient::BuildStartTransform() {
  startTransform_ = CourseFrame(track_->GetStartMark());
  // Markers 100 to 500 before the finishing post.
  const float finish = track_->GetStartMark() + track_->GetRaceLength();
  // finish is the finishing post. k = 0 gives the marker 100 before it, and the last marker stands
  // kMarkerCount × 100 before it.
  for (int32_t k = 0; k < kMarkerCount; ++k) markers_[k] = CourseFrame(finish - 100.0f * static_cast<float>(k + 1));
}

void WorldClient::PlaceRunner(int32_t index, float distance, float lateral, float forwardSpeed, float lateralSpeed) {
  if (index < 0 || index >= runnerCount_) return;
  // The received runner and its display runner take the same place; the display one only when it
  // exists.
  runners_[index]->Place(distance, lateral, forwardSpeed, lateralSpeed);
  if (index < static_cast<int32_t>(display_.size()) && display_[index] != nullptr)
    display_[index]->Place(distance, lateral, forwardSpeed, lateralSpeed);
}

// Stays true until a snapshot has been applied or the flow reports its first one.
bool WorldClient::WaitingForFirstSnapshot() const { return !hadSnapshot_ && !flow_->IsFirstSnapshot(); }

void WorldClient::ClientUpdate(float dt) {
  if (WaitingForFirstSnapshot()) {
    // While waiting, every track camera aims 1 above the start point, and each shown view uses
    // track camera 1.
    const Vector3 start = StartPoint() + Vector3(0.0f, 1.0f, 0.0f);
    for (ZoomCamera& camera : trackCameras_) {
      camera.targetPosition = start;
      camera.Update(dt, 1.0f);
    }
    for (int32_t v = 0; v < viewCount_; ++v) views_[v].activeTrackCamera = 1;
    return;
  }
  // first is true only on the frame that sees the first snapshot. It zeroes the centroid velocity,
  // because the previous centroid predates any snapshot.
  const bool first = flow_->IsFirstSnapshot() && !hadSnapshot_;
  hadSnapshot_ = true;
  raceTime_ += dt;
  smoother_->Update(*flow_, dt, 1);

  // State time, wheel angle and the start car advance only while the smoother reports a non-zero
  // advance.
  if (smoother_->GetAdvance() != 0.0f) {
    stateTime_ += dt;
    // The camera vehicle's wheels turn with the leader's progress.
    if (Runner* leader = Leader()) wheelAngle_ = std::fmod(wheelAngle_ + leader->stepDistance, 2.0f * kPi);
    UpdateStartCar(dt);
  }

  // offTime_ is set once, to the flow's race time on the first frame in which any display runner
  // has left the start phase. GetRaceClock counts from it.
  if (offTime_ < 0.0f) {
    for (int32_t i = 0; i < runnerCount_; ++i)
      if (display_[i]->phase != kPhaseStart) {
        offTime_ = GetClientRaceTime();
        break;
      }
  }
  if (runnerCount_ > 0) {
    // Sorting comes before SetRanks, and Leader reads the first runner of the sorted list.
    manager_->SortByRank();
    manager_->SetRanks();
  }
  const Vector3 previous = centroid_;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    if (HorseModel* model = static_cast<HorseModel*>(display_[i]->model)) {
      // Each horse's dust faces view 0's camera.
      if (model->Dust() != nullptr) model->Dust()->SetCamera(&views_[0].projection);
    }
    display_[i]->Animate(dt);
    display_[i]->PlaceModel(dt);
  }
  UpdateField(dt);
  // A centroid that moves 0.5 in a frame of 0.02 gives a velocity of 25 along that move.
  centroidVelocity_ = first || dt <= 0.0f ? Vector3() : (centroid_ - previous) * (1.0f / dt);

  UpdateCameras(dt);
  // View 0's active camera drives both the rain and the sound listener.
  const CameraBase& camera = ActiveCamera(0);
  if (rain_ != nullptr) {
    rainWind_ = track_->GetWind();
    rainCamera_.SetCamera(camera);
    rain_->Update(dt);
  }
  // The listener follows the active camera of the first view, moving as it
  // moves (the cameras keep their velocity from frame to frame).
  actors_->SetListenerPosition(camera.camera.Row(3));
  actors_->SetListenerVelocity(camera.velocity);
  // The listener looks along the negated third row, with the second row as up.
  actors_->SetListenerOrientation(camera.camera.Row(2) * -1.0f, camera.camera.Row(1));
  actors_->Update(dt, 1);
  if (soundWorld_ != nullptr) soundWorld_->Update(dt, 1);
}

void WorldClient::UpdateStartCar(float dt) {
  // The start car appears only in trot races, and only until it is hidden.
  if (!IsTrotRace(raceType_) || !carVisible_ || runnerCount_ == 0) return;
  const Runner* first = runners_[0];
  // While the first received runner (grid order, not rank) is at the start, the car holds 8 ahead
  // of it. After that it gains 2 per second on carSpeed_ and is hidden 800 past the start mark.
  if (first->phase == kPhaseStart) {
    carPosition_ = first->distance + kCarLead;
  } else {
    carSpeed_ += kCarAcceleration * dt;
    carPosition_ += carSpeed_ * dt;
    if (carPosition_ > track_->GetStartMark() + kCarExit) carVisible_ = false;
  }
  SplineCurve* curve = track_->GetCurve();
  Vector3 p1;
  Vector3 p0;
  if (curve != nullptr) curve->GetPoints(carPosition_, &p1, &p0);
  Vector3 across;
  across.Normalize(p0 - p1);
  // The car stands midway between the curves, facing the heading at its position.
  carTransform_ = Matrix4FromRows(across, Vector3(0.0f, 1.0f, 0.0f), track_->Heading(carPosition_), (p0 + p1) * 0.5f);
  // The gate stays shut until raceTime_ reaches 10. It then opens at 0.2 radians per second and
  // reaches π/2 at about 17.85.
  gateAngle_ = std::clamp((raceTime_ - 10.0f) * 0.2f, 0.0f, kPi * 0.5f);
}

void WorldClient::UpdateField(float) {
  if (runnerCount_ == 0) return;
  Vector3 sum;
  float distances = 0.0f;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    sum = sum + display_[i]->worldTransform.Row(3);
    distances += display_[i]->distance;
  }
  const float n = static_cast<float>(runnerCount_);
  centroid_ = sum * (1.0f / n);
  meanDistance_ = distances / n;
  float variance = 0.0f;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    const float d = display_[i]->distance - meanDistance_;
    variance += d * d;
  }
  // This is the population standard deviation of the distances. Distances of 100, 110 and 120 give
  // mean 110 and spread sqrt(200 / 3) ≈ 8.16.
  spread_ = std::sqrt(variance / n);
}

void WorldClient::UpdateCameras(float dt) {
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    // Each frame the mode is taken from cameraModes_, replacing whatever SetCameraMode put on the
    // view.
    view.trackCameraMode = cameraModes_[v == 0 ? kModeTrackView0 : kModeTrackView1] != 0;
    Runner* focus = DisplayRunner(view.focus);
    // A focus with no display runner leaves that view's cameras and projection unchanged this
    // frame.
    if (focus == nullptr) continue;
    const Vector3 aim = focus->worldTransform.Row(3) + Vector3(0.0f, 1.0f, 0.0f);
    if (v == 0) {
      // Only view 0 moves the track cameras. A focus change makes them drop their previous target.
      for (ZoomCamera& camera : trackCameras_) {
        if (cameraReset_) camera.previousTarget = aim;
        camera.targetPosition = aim;
        camera.Update(dt, 1.0f);
      }
    }
    if (view.trackCameraMode) {
      const float zone = track_->GetZoneLength();
      float d = 0.0f;
      // With start 600, zone 160 and the focus at 900, trunc(220 / 160) + 1 = 2, so camera 2 at
      // 920 is used. Camera k covers from half a zone before it to half a zone after. Truncation
      // toward zero lets camera 1 also cover the half zone either side of the start, so camera 0
      // is used only at or before start - zone / 2.
      if (zone > 0.0f) d = std::trunc((focus->distance - track_->GetStartMark() - zone * 0.5f) / zone) + 1.0f;
      view.activeTrackCamera = static_cast<int32_t>(std::clamp(d, 0.0f, static_cast<float>(kTrackCameraCount - 1)));
    } else {
      FollowCamera& camera = view.followCamera;
      // The follow camera aims 1.5 above the focus runner's course point and follows the course
      // heading there.
      camera.target = track_->PositionAt(focus->distance, focus->lateral) + Vector3(0.0f, 1.5f, 0.0f);
      const Vector3 heading = track_->Heading(focus->distance);
      camera.Follow(0.0f, &heading);
      camera.Update(dt, 1.0f);
    }
    view.projection.SetCamera(ActiveCamera(v));
  }
  // A focus reset lasts exactly one frame.
  cameraReset_ = false;
}

const Camera& WorldClient::ActiveCamera(int32_t v) const {
  const View& view = views_[v];
  // The stored index is clamped to the track cameras' range.
  if (view.trackCameraMode) return trackCameras_[std::clamp(view.activeTrackCamera, 0, kTrackCameraCount - 1)];
  return view.followCamera;
}

void WorldClient::SetCameraMode(int32_t mode, bool on) {
  if (mode < 0 || mode >= kCameraModeCount) return;
  cameraModes_[mode] = on ? 1 : 0;
  if (mode == kModeTrackView0 || mode == kModeTrackView1) {
    View& view = views_[mode];
    view.trackCameraMode = on;
    view.projection.SetCamera(ActiveCamera(mode));
  }
}

void WorldClient::SetCameraFocus(int32_t camera, int32_t runner) {
  if (camera < 0 || camera >= kMaxViews) return;
  // Any runner index is stored. One without a display runner makes UpdateCameras skip the view and
  // highlights no label.
  cameraReset_ = true;
  views_[camera].focus = runner;
  UpdateLabelMaterials();
}

void WorldClient::UpdateLabelMaterials() {
  if (horses_ == nullptr) return;
  // The runners no view focuses on take the normal label material again,
  // the focused ones the highlighted one.
  for (int32_t i = 0; i < horses_->RunnerCount(); ++i) {
    bool focused = false;
    // Only the shown views, those below viewCount_, count.
    for (int32_t v = 0; v < viewCount_; ++v) focused = focused || views_[v].focus == i;
    if (HorseModel* model = horses_->Model(i)) model->SetLabelMaterial(horses_->LabelMaterial(focused));
  }
}

// With no manager or an empty list, the first display runner stands in.
Runner* WorldClient::Leader() const {
  // The display runners are sorted by rank every frame; the server's
  // leader record is not kept on a client.
  if (manager_ == nullptr || manager_->List().empty()) return runnerCount_ > 0 ? display_[0] : nullptr;
  return manager_->List()[0];
}

int32_t WorldClient::GetCameraFocus(int32_t camera) const {
  return camera >= 0 && camera < kMaxViews ? views_[camera].focus : 0;
}

float WorldClient::GetRaceSpeed() const { return flow_->GetHeader().timeScale; }

// The race server's time at the last snapshot applied, received or handed
// over locally (only a received one also fills the flow's own header).
float WorldClient::GetClientRaceTime() const { return flow_->GetFlowState()->serverFlowTime; }

// Returns 0 until the field has left, then the seconds since, never negative.
float WorldClient::GetRaceClock() const {
  return offTime_ < 0.0f ? 0.0f : std::max(0.0f, GetClientRaceTime() - offTime_);
}

ReplicatedActor* WorldClient::Flow() const { return flow_; }

Runner* WorldClient::DisplayRunner(int32_t i) const {
  return i >= 0 && i < static_cast<int32_t>(display_.size()) ? display_[i] : nullptr;
}

Vector3 WorldClient::Wind() const { return track_->GetWind(); }

bool WorldClient::GetFollowedHorse(FollowedHorse* out) const {
  Runner* r = DisplayRunner(views_[0].focus);
  if (r == nullptr) return false;
  out->position = r->worldTransform.Row(3);
  out->heading = r->heading;
  out->speed = r->speed;
  out->phase = r->phase;
  const GaitEntry* body = horses_ != nullptr ? horses_->Gaits(kHorsePartHorse) : nullptr;
  const int32_t gait = r->channels[kHorsePartHorse].current;
  // Returns 0 when there are no gait tables or the current gait is outside 0 to kGaitCount - 1.
  out->gaitReferenceSpeed = body != nullptr && gait >= 0 && gait < kGaitCount ? body[gait].referenceSpeed : 0.0f;
  return true;
}

Vector3 WorldClient::StartPoint() const { return startTransform_.Row(3); }

Vector3 WorldClient::CameraEye() const { return ActiveCamera(0).camera.Row(3); }

// A null view yields a null flow.
ReplicatedActor* WorldClientFlow(WorldClient* view) { return view != nullptr ? view->Flow() : nullptr; }
