#include "race/WorldClient.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "platform/CrtRandom.h"
#include "game/RaceDescriptor.h"
#include "game/ZDServer.h"
#include "race/HorseGaits.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/RaceManager.h"
#include "race/Runner.h"
#include "race/RunnerFlow.h"
#include "race/RunnerSmoother.h"
#include "race/TrackSpline.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/SceneObject.h"
#include "scene/SplineCurve.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// A placeholder the projections' scene call runs: the view's own commands
// follow in the render pass.
GraphicCommand gEmptyChain;

GraphicCommand Command(int32_t op, void* data) {
  GraphicCommand c;
  c.op = op;
  c.data = data;
  return c;
}

// Links a vector of commands into one chain; null when empty.
GraphicCommand* LinkChain(std::vector<GraphicCommand>& commands) {
  for (size_t i = 0; i < commands.size(); ++i) commands[i].next = i + 1 < commands.size() ? &commands[i + 1] : nullptr;
  return commands.empty() ? nullptr : commands.data();
}

}  // namespace

WorldClient::WorldClient(RaceDescriptor* descriptor, MultiApiGraphic* renderer, SoundMultiAPI* sound, int32_t extra,
                         GuiManager* gui, ZDServer* server)
    : RaceWorld(descriptor, extra, gui, server, kPoolName), renderer_(renderer), sound_(sound) {
  weather_ = server != nullptr ? server->Col(GameColumn::CurrentRace_Desc_Meteo).GetFloat(server->CurrentRaceRow(), ROW_KEY)
                               : 0.0f;
  descriptor->weather = weather_;
  viewCount_ = descriptor->viewSetting != 0 ? 2 : 1;
  char folder[260] = {0};
  if (GetWorldFolder(folder, sizeof folder, descriptor->worldDetail))
    Log("------------------------- ZD : Chargement du world %s ---------------------------------------\n", folder);
  LoadWorldScene();
  SetUpViews();
  SetUpTrackCameras();

  // The horse set, lit by the world's first light set.
  horses_ = new HorseModels(descriptor, renderer_, false,
                            worldScene_ != nullptr ? worldScene_->Lights().First() : nullptr, nullptr);
  if (renderer_ != nullptr) renderer_->Execute(horses_->LoadChain());
  horses_->UseHorseLights();

  // The received flow over the race's runners, and the smoother.
  flow_ = new RunnerFlow(nullptr, false);
  flow_->SetRunners(runners_.data(), runnerCount_);
  smoother_ = new RunnerSmoother();

  // Display runners, each set up from its entry like the received runner
  // of the same index (entries in grid order).
  display_.assign(runnerCount_, nullptr);
  visible_.assign(runnerCount_, 0);
  Join* ids = server != nullptr ? &server->Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID) : nullptr;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    display_[i] = new Runner(this);
    if (ids != nullptr) {
      const int32_t entry = ids->GetInt(i, ROW_SORTED);
      runners_[i]->InitFromEntry(entry, i);
      display_[i]->InitFromEntry(entry, i);
    }
    if (i < horses_->RunnerCount()) {
      display_[i]->model = horses_->Model(i);
      display_[i]->gaitTables = reinterpret_cast<GaitTable*>(horses_->Gaits(0));
    }
  }
  smoother_->SetRunners(runners_.data(), display_.data(), runnerCount_);
  manager_->SetRunners(display_.data(), runnerCount_);
  ApplyTextureFilter(descriptor->textureFilter);
  BuildStartTransform();

  fog_.colour = 0xAAAAAA;
  fog_.mode = 25;
  fog_.start = 0.0f;
  fog_.end = weather_ > 0.5f ? 800.0f / weather_ : 0.0f;
  Log("------------------------- ZD : fin de chargement du world ---------------------------------------\n");
}

WorldClient::~WorldClient() {
  if (server_ != nullptr && server_->GetRaceView() == this) server_->ClearRaceView();
  // The race manager goes on pointing at the display runners until the
  // base part is destroyed: give it the received runners back first.
  manager_->SetRunners(runners_.data(), runnerCount_);
  delete smoother_;
  delete flow_;
  for (Runner* r : display_) delete r;
  display_.clear();
  delete horses_;
  delete worldScene_;
}

void WorldClient::LoadWorldScene() {
  char folder[260] = {0};
  if (!GetWorldFolder(folder, sizeof folder, descriptor_->worldDetail) || folder[0] == 0) return;
  SceneObjectOptions options;
  options.textureFormat = descriptor_->textureDepth;
  options.textureDetail = descriptor_->worldTextureDetail;
  options.executeNow = renderer_ != nullptr;
  worldScene_ = new SceneObject(&block_, renderer_, folder, options);
  // The first level of every animation is lowered a quarter unit.
  for (int32_t a = 0; a < worldScene_->AnimationCount(); ++a) {
    AnimationInstance* animation = worldScene_->Animation(a);
    LodInstance* level = animation != nullptr && animation->LevelCount() > 0 ? animation->Level(0) : nullptr;
    if (level == nullptr) continue;
    level->centre.y -= 0.25f;
    level->levelMatrix.m[3][1] -= 0.25f;
  }
}

void WorldClient::SetUpViews() {
  const int32_t setting = descriptor_->viewSetting;
  for (int32_t v = 0; v < kMaxViews; ++v) {
    View& view = views_[v];
    view.focus = 0;
    float aspect = 4.0f / 3.0f;
    if (setting == 1) aspect = 2.0f / 3.0f;
    if (setting == 2) aspect = 8.0f / 3.0f;
    const float far = descriptor_->farClip > kNearPlane ? descriptor_->farClip : 1000.0f;
    view.projection.Set(kFieldOfView, aspect, kNearPlane, far);
    view.projection.SetSceneChain(&gEmptyChain);
    view.followCamera.distance = setting == 1 ? 5.0f : 8.0f;
    view.followCamera.height = setting == 2 ? 1.0f : 2.0f;
    view.culled.reserve(256);
  }
  SetScreenViewport(ViewportDesc());
}

void WorldClient::SetScreenViewport(const ViewportDesc& viewport) {
  screen_ = viewport;
  const int32_t setting = descriptor_->viewSetting;
  for (int32_t v = 0; v < kMaxViews; ++v) {
    ViewportDesc& out = views_[v].viewport;
    out = viewport;
    if (setting == 1) {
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
  for (int32_t k = 0; k < kTrackCameraCount; ++k) {
    ZoomCamera& camera = trackCameras_[k];
    const float z = start + static_cast<float>(k) * zone;
    const float c = (track_->Curvature(z - 1.0f) + track_->Curvature(z) + track_->Curvature(z + 1.0f)) / 3.0f;
    const Vector3 t = track_->Heading(z);
    Vector3 p1;
    Vector3 p0;
    if (curve != nullptr) curve->GetPoints(z, &p1, &p0);
    const Vector3 d = p0 - p1;
    const Vector3 aim = c >= 0.0f ? p1 + t * 3.0f : p0 - t * 3.0f;
    Vector3 eye = (k % 2 == 0) ? p1 - d * 0.1f : p0 + d * 0.1f;
    const float r = static_cast<float>(platform::VisualRandom().Next());
    eye.y += r * 0.000137333f + 2.5f;
    camera.eye = eye;
    camera.up = Vector3(0.0f, 1.0f, 0.0f);
    camera.target = aim;
    camera.previousTarget = aim;
    camera.targetPosition = aim;
  }
}

void WorldClient::BuildStartTransform() {
  SplineCurve* curve = track_->GetCurve();
  const float s = track_->GetStartMark();
  const Vector3 t = track_->Heading(s);
  const Vector3 u(0.0f, 1.0f, 0.0f);
  const Vector3 c = u.Cross(t) * railClearance_;
  Vector3 p1;
  Vector3 p0;
  if (curve != nullptr) curve->GetPoints(s, &p1, &p0);
  const Vector3 origin = track_->GetDirection() == -1 ? p0 + c + t * runnerLength_ : p1 - c + t * runnerLength_;
  const Matrix4 frame = Matrix4FromRows(c, u, t, origin);
  Matrix4 turn;
  turn.SetRotation(1, kPi);
  startTransform_.MultiplyAffine(frame, turn);
}

void WorldClient::PlaceRunner(int32_t index, float distance, float lateral, float forwardSpeed, float lateralSpeed) {
  if (index < 0 || index >= runnerCount_) return;
  runners_[index]->Place(distance, lateral, forwardSpeed, lateralSpeed);
  if (index < static_cast<int32_t>(display_.size()) && display_[index] != nullptr)
    display_[index]->Place(distance, lateral, forwardSpeed, lateralSpeed);
}

bool WorldClient::WaitingForFirstSnapshot() const { return !hadSnapshot_ && !flow_->IsFirstSnapshot(); }

void WorldClient::ClientUpdate(float dt) {
  if (WaitingForFirstSnapshot()) {
    const Vector3 start = StartPoint() + Vector3(0.0f, 1.0f, 0.0f);
    for (ZoomCamera& camera : trackCameras_) {
      camera.targetPosition = start;
      camera.Update(dt, 1.0f);
    }
    for (int32_t v = 0; v < viewCount_; ++v) views_[v].activeTrackCamera = 1;
    return;
  }
  const bool first = flow_->IsFirstSnapshot() && !hadSnapshot_;
  hadSnapshot_ = true;
  raceTime_ += dt;
  smoother_->Update(*flow_, dt, 1);

  if (smoother_->GetAdvance() != 0.0f) {
    stateTime_ += dt;
    const int32_t leader = manager_ != nullptr && runnerCount_ > 0 ? 0 : -1;
    if (leader >= 0) {
      wheelAngle_ += display_[leader]->stepDistance;
      wheelAngle_ = std::fmod(wheelAngle_, 2.0f * kPi);
    }
  }

  if (runnerCount_ > 0) {
    manager_->SortByRank();
    manager_->SetRanks();
  }
  const Vector3 previous = centroid_;
  UpdateField(dt);
  for (int32_t i = 0; i < runnerCount_; ++i) {
    display_[i]->Animate(dt);
    display_[i]->PlaceModel(dt);
  }
  centroidVelocity_ = first || dt <= 0.0f ? Vector3() : (centroid_ - previous) * (1.0f / dt);
  UpdateCameras(dt);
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
  spread_ = std::sqrt(variance / n);
}

void WorldClient::UpdateCameras(float dt) {
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    Runner* focus = DisplayRunner(view.focus);
    if (focus == nullptr) continue;
    const Vector3 aim = focus->worldTransform.Row(3) + Vector3(0.0f, 1.0f, 0.0f);
    if (v == 0) {
      for (ZoomCamera& camera : trackCameras_) {
        if (cameraReset_) camera.previousTarget = aim;
        camera.targetPosition = aim;
        camera.Update(dt, 1.0f);
      }
    }
    if (view.trackCameraMode) {
      const float zone = track_->GetZoneLength();
      float d = 0.0f;
      if (zone > 0.0f) d = std::trunc((focus->distance - track_->GetStartMark() - zone * 0.5f) / zone) + 1.0f;
      view.activeTrackCamera = static_cast<int32_t>(std::clamp(d, 0.0f, static_cast<float>(kTrackCameraCount - 1)));
    } else {
      FollowCamera& camera = view.followCamera;
      camera.target = track_->PositionAt(focus->distance, focus->lateral) + Vector3(0.0f, 1.5f, 0.0f);
      const Vector3 heading = track_->Heading(focus->distance);
      camera.Follow(0.0f, &heading);
      camera.Update(dt, 1.0f);
    }
    view.projection.SetCamera(ActiveCamera(v));
  }
  cameraReset_ = false;
}

const CameraBase& WorldClient::ActiveCamera(int32_t v) const {
  const View& view = views_[v];
  if (view.trackCameraMode) return trackCameras_[std::clamp(view.activeTrackCamera, 0, kTrackCameraCount - 1)];
  return view.followCamera;
}

void WorldClient::CullObjects() {
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    view.projection.SetCamera(ActiveCamera(v));
    view.culled.clear();
    if (worldScene_ != nullptr) {
      for (int32_t a = 0; a < worldScene_->AnimationCount(); ++a) {
        AnimationInstance* animation = worldScene_->Animation(a);
        LodInstance* level = animation != nullptr && animation->LevelCount() > 0 ? animation->Level(0) : nullptr;
        if (level == nullptr || !view.projection.TestSphere(level->centre, level->radius)) continue;
        view.culled.push_back(Command(GC_Call, level->DrawBlock()));
      }
    }
    view.chain = LinkChain(view.culled);
    horses_->ClearView(v);
    if (!hadSnapshot_) continue;
    for (int32_t i = 0; i < runnerCount_; ++i) {
      const bool seen = view.projection.TestSphere(display_[i]->worldTransform.Row(3), 2.0f);
      if (v == 0) visible_[i] = seen ? 1 : 0;
      else if (seen) visible_[i] = 1;
      if (seen && i < horses_->RunnerCount()) horses_->AddToView(v, i);
    }
  }
}

void WorldClient::Render() {
  pass_.clear();
  pass_.push_back(Command(GC_SetFog, &fog_));
  pass_.push_back(Command(GC_SortTransparentOn, nullptr));
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    if (fog_.end != 0.0f) pass_.push_back(Command(GC_FogOn, nullptr));
    pass_.push_back(Command(GC_SetViewport, &view.viewport));
    pass_.push_back(Command(GC_Call, view.projection.Chain()));
    if (hadSnapshot_) pass_.push_back(Command(GC_Call, horses_->ViewChain(v)));
    if (view.chain != nullptr) pass_.push_back(Command(GC_Call, view.chain));
    pass_.push_back(Command(GC_FlushTransparent, nullptr));
    pass_.push_back(Command(GC_FlushTransparent, nullptr));
    pass_.push_back(Command(GC_FogOff, nullptr));
  }
  GraphicCommand* chain = LinkChain(pass_);
  if (renderer_ != nullptr && chain != nullptr) renderer_->Execute(chain);
}

uint8_t WorldClient::Pick(float x, float y) const {
  const CameraBase& camera = ActiveCamera(0);
  const Projection& projection = views_[0].projection;
  const float a = projection.cot;
  const float b = projection.aspect;
  Vector3 ray = camera.camera.Row(2) + camera.camera.Row(0) * (x / a) - camera.camera.Row(1) * (y / (a * b));
  ray.Normalize(ray);
  const Vector3 eye = camera.camera.Row(3);
  uint8_t best = kNoRunner;
  float bestDistance = 4.0f;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    const Vector3 w = ray.Cross(display_[i]->worldTransform.Row(3) - eye);
    const float d = w.x * w.x + w.y * w.y + w.z * w.z;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

void WorldClient::ProjectRunner(const Vector3& position, Vector3* out) const {
  Vector3 v;
  if (views_[0].projection.TestSphere(position, 0.01f, &v) && v.z != 0.0f) {
    *out = Vector3(v.x / v.z, -v.y / v.z, 0.0f);
  } else {
    *out = Vector3(5000.0f, 5000.0f, 0.0f);
  }
}

void WorldClient::SetCameraFocus(int32_t camera, int32_t runner) {
  if (camera < 0 || camera >= kMaxViews) return;
  cameraReset_ = true;
  views_[camera].focus = runner;
}

int32_t WorldClient::GetCameraFocus(int32_t camera) const {
  return camera >= 0 && camera < kMaxViews ? views_[camera].focus : 0;
}

float WorldClient::GetRaceSpeed() const { return flow_->GetHeader().timeScale; }

float WorldClient::GetClientRaceTime() const { return flow_->GetHeader().timeStamp; }

void WorldClient::ApplyTextureFilter(int32_t) {}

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
  out->gaitReferenceSpeed = 0.0f;
  return true;
}

Vector3 WorldClient::StartPoint() const { return startTransform_.Row(3); }

Vector3 WorldClient::CameraEye() const { return ActiveCamera(0).camera.Row(3); }

ReplicatedActor* WorldClientFlow(WorldClient* view) { return view != nullptr ? view->Flow() : nullptr; }
