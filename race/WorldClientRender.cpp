// The race view's per-frame passes: culling of the world scene and the
// runners into each view's chain, and the render pass that draws, per view,
// the sky, the horses, the actors, the culled world, the start car or gate,
// the fault flag, the distance markers, the camera vehicle, the hurdles,
// the shadows and dust, and the rain; picking and projecting runners.
#include <algorithm>
#include <cmath>

#include "game/RaceDescriptor.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/RaceActor.h"
#include "race/RaceManager.h"
#include "race/RainEmitter.h"
#include "race/Runner.h"
#include "race/SmokeEmitter.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneBlock.h"
#include "scene/SceneObject.h"
#include "scene/SplineCurve.h"

namespace {

// The value of pi used for the fault flag's turn of a sixteenth of a circle.
constexpr float kPi = 3.14159265358979f;
constexpr float kStartObjectsTime = 30.0f;  // state time after which car and gate are gone
// Until the client race time reaches this, DrawStartObjects draws the gate's animation 1; from
// then on it draws animation 0.
constexpr float kGateOpenTime = 10.0f;
// Once placed_ holds this many transforms, DrawLevel adds no more draws. Each GC_LoadWorldMatrix
// command points into placed_, so no push may go past this count.
constexpr size_t kMaxPlaced = 256;

// Sets only op and data. LinkChain sets each record's next pointer when the vector is linked.
GraphicCommand Command(int32_t op, void* data) {
  GraphicCommand c;
  c.op = op;
  c.data = data;
  return c;
}

// Links a vector of commands into one chain; null when empty.
GraphicCommand* LinkChain(std::vector<GraphicCommand>& commands) {
  // For example, three records link as 0 to 1 to 2 to null. These pointers stay valid only while
  // the vector is not changed, so a chain is linked after its last push.
  for (size_t i = 0; i < commands.size(); ++i) commands[i].next = i + 1 < commands.size() ? &commands[i + 1] : nullptr;
  return commands.empty() ? nullptr : commands.data();
}

// Gives level 0 of the given animation. It gives null for a null object, an animation index at or
// past the count, or an animation without levels. Every draw helper relies on that null to skip
// missing meshes.
LodInstance* FirstLevel(SceneObject* object, int32_t animation) {
  AnimationInstance* a = object != nullptr && animation < object->AnimationCount() ? object->Animation(animation) : nullptr;
  return a != nullptr && a->LevelCount() > 0 ? a->Level(0) : nullptr;
}

// a, then b.
Matrix4 Then(const Matrix4& a, const Matrix4& b) {
  Matrix4 m;
  m.MultiplyAffine(b, a);
  return m;
}

Matrix4 Turn(int axis, float angle) {
  Matrix4 m;
  m.SetRotation(axis, angle);
  return m;
}

Matrix4 Scale(float s) {
  Matrix4 m;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

}  // namespace

// Each view gets its active camera, then a fresh list of GC_Call records for the world-scene
// levels whose spheres it sees. Then the runners are tested in that view. After all views are
// done, the projected shadows are aimed.
void WorldClient::CullObjects() {
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    view.projection.SetCamera(ActiveCamera(v));
    view.culled.clear();
    if (worldScene_ != nullptr) {
      for (int32_t a = 0; a < worldScene_->AnimationCount(); ++a) {
        LodInstance* level = FirstLevel(worldScene_, a);
        float size = 0.0f;
        if (level == nullptr || !view.projection.TestSphere(level->centre, level->radius, &size, nullptr, nullptr))
          continue;
        // Each level's projectedSize is overwritten by every view that sees it, so the last view
        // that sees the level decides the value.
        level->projectedSize = size;
        view.culled.push_back(Command(GC_Call, level->DrawBlock()));
      }
    }
    // The chain points into culled, so it holds only until the next CullObjects clears that
    // vector.
    view.chain = LinkChain(view.culled);
    horses_->ClearView(v);
    // Before the first snapshot no runner is tested, so visible_ keeps whatever it held.
    if (!hadSnapshot_) continue;
    for (int32_t i = 0; i < runnerCount_; ++i) {
      const bool seen = view.projection.TestSphere(display_[i]->worldTransform.Row(3), 2.0f);
      // View 0 resets each runner's flag and view 1 only sets flags. A runner therefore counts as
      // visible when any view sees it within a 2-unit sphere. Only runners that have a horse model
      // join the view's horse list.
      if (v == 0) visible_[i] = seen ? 1 : 0;
      else if (seen) visible_[i] = 1;
      if (seen && i < horses_->RunnerCount()) horses_->AddToView(v, i);
    }
  }
  // Aiming happens after every view is culled, so a horse seen only by view 1 still gets its
  // shadow aimed.
  if (hadSnapshot_ && ProjectedShadows()) AimProjectedShadows();
}

// Projected shadows need a shadow detail of 2 or 3 and a projected shadow block. At detail 1
// DrawShadowsAndDust uses the simple blob instead.
bool WorldClient::ProjectedShadows() const {
  return descriptor_->shadowDetail >= 2 && descriptor_->shadowDetail <= 3 && shadows_ != nullptr &&
         shadows_->Projected() != nullptr;
}

Vector3 WorldClient::SunDirection() const {
  // This direction is the fallback when there is no usable directional light. Either choice is
  // normalized before it is returned.
  Vector3 sun(-0.4f, -1.0f, 0.3f);
  LightSet* lights = worldScene_ != nullptr ? worldScene_->Lights().First() : nullptr;
  // Only the first light of the first light set is considered, and only when it is directional.
  if (lights != nullptr && lights->UsedCount() > 0 && lights->lights[0].type == LIGHT_DIRECTIONAL) {
    const float* d = lights->lights[0].direction;
    // A light from below or along the ground casts no shadow on it.
    if (d[1] < -0.1f) sun = Vector3(d[0], d[1], d[2]);
  }
  Vector3 out;
  out.Normalize(sun);
  return out;
}

void WorldClient::AimProjectedShadows() {
  const Vector3 sun = SunDirection();
  // The harness horses draw their sulky behind them: a wider picture.
  const float scale = raceType_ == kRaceTrotHarness ? 0.4f : 0.5f;
  // The loop is bounded by both the runner count and the model count, since either may be the
  // smaller.
  for (int32_t i = 0; i < runnerCount_ && i < horses_->RunnerCount(); ++i) {
    HorseModel* model = horses_->Model(i);
    // Each shadow is aimed from the position of display transform 1, the same transform the blob
    // shadows are placed by.
    if (visible_[i] != 0 && model != nullptr && model->HasProjectedShadow())
      model->AimShadow(display_[i]->displayTransforms[1].Row(3), sun, scale);
  }
}

void WorldClient::DrawShadowTextures() {
  if (!hadSnapshot_ || !ProjectedShadows()) return;
  // Each visible horse is drawn from its light, in the flat shadow colour,
  // into its own texture, at once (never queued with transparent faces).
  if (renderer_ != nullptr) targetClear_ = renderer_->CurrentTargetClearValues();
  // Sorting goes back on at the start of Render's view loop. The renderer's own clear values,
  // saved just above, are restored at the end of this function.
  pass_.push_back(Command(GC_SortTransparentOff, nullptr));
  pass_.push_back(Command(GC_SetTargetClearValues, &shadowClear_));
  for (int32_t i = 0; i < runnerCount_ && i < horses_->RunnerCount(); ++i) {
    HorseModel* model = horses_->Model(i);
    if (visible_[i] == 0 || model == nullptr || !model->HasProjectedShadow()) continue;
    // Each horse sets its own light projection and view. The shared projected-shadow chain is then
    // called before the model's own shadow chain.
    pass_.push_back(Command(GC_SetProjectionMatrix, &model->LightProjection()));
    pass_.push_back(Command(GC_SetViewMatrix, &model->LightView()));
    pass_.push_back(Command(GC_Call, horses_->ProjectedShadowChain()));
    pass_.push_back(Command(GC_Call, model->ShadowChain()));
  }
  pass_.push_back(Command(GC_SetTargetClearValues, &targetClear_));
}

void WorldClient::DrawLevel(LodInstance* level, const Matrix4& transform) {
  // Only module 0 of the level is drawn. Levels without modules, and draws past kMaxPlaced, add
  // nothing and leave placedCount_ unchanged.
  if (level == nullptr || level->ModuleCount() == 0 || placed_.size() >= kMaxPlaced) return;
  placed_.push_back(transform);
  pass_.push_back(Command(GC_LoadWorldMatrix, &placed_.back()));
  pass_.push_back(Command(GC_Call, level->Module(0)->DrawBlock()));
  ++placedCount_;
}

bool WorldClient::LevelInView(const View& view, LodInstance* level, const Vector3& centre) const {
  // The caller gives the centre in world space, and the level supplies only the radius.
  return level != nullptr && view.projection.TestSphere(centre, level->radius);
}

void WorldClient::Render() {
  // Commands, placed transforms and the draw count all start empty each frame. placed_ is not
  // cleared by execute, so its transforms keep living through the later executes.
  pass_.clear();
  placed_.clear();
  placedCount_ = 0;
  // The actor world draws at once, between the commands before it and
  // those after it: the pass is executed in parts.
  const auto execute = [&] {
    // Linking, running and then clearing lets each part of the pass reuse pass_ without leaving
    // stale links.
    GraphicCommand* chain = LinkChain(pass_);
    if (renderer_ != nullptr && chain != nullptr) renderer_->Execute(chain);
    pass_.clear();
  };
  // The shadow textures are drawn first, before fog and transparent sorting are switched on for
  // the views.
  DrawShadowTextures();
  pass_.push_back(Command(GC_SetFog, &fog_));
  pass_.push_back(Command(GC_SortTransparentOn, nullptr));
  for (int32_t v = 0; v < viewCount_; ++v) {
    View& view = views_[v];
    // Fog is switched on only when its end distance is non-zero. It is switched off again at the
    // end of each view.
    if (fog_.end != 0.0f) pass_.push_back(Command(GC_FogOn, nullptr));
    pass_.push_back(Command(GC_SetViewport, &view.viewport));

    // The sky under the camera, with its own far plane, then the view's
    // own matrices.
    const CameraBase& camera = ActiveCamera(v);
    view.projection.SetCamera(camera);
    // The sky uses the sky projection with its far plane, and the view's own projection follows at
    // the next chain call. The sky's translation takes the eye's x and z at height 0, so the sky
    // moves sideways with the camera.
    if (LodInstance* sky = FirstLevel(sky_, 0)) {
      view.skyProjection.SetCamera(camera);
      pass_.push_back(Command(GC_Call, view.skyProjection.Chain()));
      Matrix4 under;
      const Vector3 eye = camera.camera.Row(3);
      under.SetRow(3, Vector3(eye.x, 0.0f, eye.z));
      DrawLevel(sky, under);
    }
    pass_.push_back(Command(GC_Call, view.projection.Chain()));

    if (hadSnapshot_) pass_.push_back(Command(GC_Call, horses_->ViewChain(v)));
    // The horses' view chain runs before the actor world renders directly, and the culled world is
    // queued after it.
    execute();
    actors_->SetProjection(&view.projection);
    actors_->Render();
    if (view.chain != nullptr) pass_.push_back(Command(GC_Call, view.chain));
    pass_.push_back(Command(GC_FlushTransparent, nullptr));

    // Once the state time reaches kStartObjectsTime, neither the car nor the gate is drawn.
    if (stateTime_ < kStartObjectsTime) DrawStartObjects(view);
    DrawFaultFlag(view);
    DrawMarkers(view);
    DrawCameraVehicle(view);
    DrawHurdles(view);
    if (CameraMode(kModeDebug)) DrawDebug(view);
    if (hadSnapshot_ && descriptor_->shadowDetail > 0) DrawShadowsAndDust();
    if (hadSnapshot_) DrawLabels(camera);

    pass_.push_back(Command(GC_FlushTransparent, nullptr));
    // Rain in every view depends only on whether view 0 is in track camera mode.
    if (rain_ != nullptr && !views_[0].trackCameraMode) pass_.push_back(Command(GC_Call, rain_->DrawChain()));
    pass_.push_back(Command(GC_FogOff, nullptr));
    // The labels face this view's camera: their matrices are read before
    // the next view turns them.
    execute();
  }
  // If the loop ran, pass_ is already empty and nothing executes. With no views, this runs the
  // shadow-texture, fog and sorting commands.
  execute();
}

void WorldClient::DrawLabels(const CameraBase& camera) {
  for (int32_t i = 0; i < runnerCount_ && i < horses_->RunnerCount(); ++i) {
    HorseModel* model = horses_->Model(i);
    GraphicCommand* chain = model != nullptr ? model->LabelChain() : nullptr;
    if (visible_[i] == 0 || chain == nullptr) continue;
    Matrix4& label = model->LabelMatrix();
    // Copying the camera's rotation rows makes the label face this camera. It then floats
    // kLabelHeight above the runner's world position.
    label = camera.camera;
    label.SetRow(3, display_[i]->worldTransform.Row(3) + Vector3(0.0f, kLabelHeight, 0.0f));
    pass_.push_back(Command(GC_Call, chain));
  }
}

void WorldClient::DrawStartObjects(const View& view) {
  // Trot races use the start car and other races use the gate. The whole car is culled by the
  // sphere of its body level around the car's position.
  if (IsTrotRace(raceType_)) {
    if (!carVisible_ || car_ == nullptr) return;
    const Matrix4& t = carTransform_;
    const Vector3 x = t.Row(0);
    const Vector3 z = t.Row(2);
    const Vector3 p = t.Row(3);
    if (!LevelInView(view, FirstLevel(car_, 0), p)) return;
    DrawLevel(FirstLevel(car_, 0), t);
    DrawLevel(FirstLevel(car_, 1), t);
    const Vector3 axle = p + Vector3(0.0f, 0.29f, 0.0f);
    // The two wheels sit 0.29 above the car's position, at 1.351 and at 1.351 − 2.596 = −1.245
    // along the car's z row. Each spins by wheelAngle_ about axis 0.
    for (float along : {1.351f, 1.351f - 2.596f}) {
      Matrix4 wheel = Then(Turn(0, wheelAngle_), t);
      wheel.SetRow(3, axle + z * along);
      DrawLevel(FirstLevel(car_, 2), wheel);
    }
    // The wings turn by gateAngle_ in opposite directions about axis 1. The left hinge is at q and
    // the right hinge is 1.78 further along the car's x row.
    const Vector3 q = p + Vector3(0.0f, 0.842f, 0.0f) - x * 0.862f - z * 1.93f;
    Matrix4 left = Then(Turn(1, -gateAngle_), t);
    left.SetRow(3, q);
    DrawLevel(FirstLevel(car_, 3), left);
    Matrix4 right = Then(Turn(1, gateAngle_), t);
    right.SetRow(3, q + x * 1.78f);
    DrawLevel(FirstLevel(car_, 4), right);
    return;
  }
  LodInstance* first = FirstLevel(gate_, 0);
  // The gate is culled by its first level's centre moved by the start transform.
  if (first == nullptr || !LevelInView(view, first, startTransform_.TransformPoint(first->centre))) return;
  DrawLevel(FirstLevel(gate_, GetClientRaceTime() < kGateOpenTime ? 1 : 0), startTransform_);
}

void WorldClient::DrawFaultFlag(const View& view) {
  const Runner* focus = DisplayRunner(view.focus);
  // The flag shows only over a disqualified focus runner. It is animated by the race time, raised
  // 3 above the runner, halved in size and turned by pi/8.
  if (focus == nullptr || focus->stats.disqualified == 0 || flag_ == nullptr) return;
  flag_->Animate(raceTime_);
  Matrix4 raised = focus->worldTransform;
  raised.m[3][1] += 3.0f;
  DrawLevel(FirstLevel(flag_, 0), Then(Then(Scale(0.5f), Turn(1, kPi / 8.0f)), raised));
}

void WorldClient::DrawMarkers(const View& view) {
  for (int32_t k = 0; k < kMarkerCount; ++k) {
    LodInstance* level = FirstLevel(distance_, k);
    // Marker k is drawn from animation k of the distance mesh at its own transform.
    if (LevelInView(view, level, markers_[k].Row(3))) DrawLevel(level, markers_[k]);
  }
}

void WorldClient::DrawCameraVehicle(const View& view) {
  Runner* leader = Leader();
  // The vehicle stands at the course point of the leader's distance, moved cameraDistance_ along
  // the leader's displayVector. It is turned by the leader's display transform 0.
  if (cameraVehicle_ == nullptr || leader == nullptr || track_->GetCurve() == nullptr) return;
  const Vector3 h = leader->heading;
  Matrix4 frame = leader->displayTransforms[0];
  Vector3 p1;
  track_->GetCurve()->GetPoints(leader->distance, &p1, nullptr);
  const Vector3 c = p1 + leader->displayVector * cameraDistance_;
  if (!LevelInView(view, FirstLevel(cameraVehicle_, 0), c)) return;
  frame.SetRow(3, c);
  DrawLevel(FirstLevel(cameraVehicle_, 0), frame);
  // The wheels sit 0.3 up and 1.9 ahead or 1.6 behind along the leader's heading. Animation 2 is
  // drawn in the vehicle's frame.
  for (float along : {1.9f, -1.6f}) {
    Matrix4 wheel = Then(Turn(0, wheelAngle_), frame);
    wheel.SetRow(3, c + Vector3(0.0f, 0.3f, 0.0f) + h * along);
    DrawLevel(FirstLevel(cameraVehicle_, 1), wheel);
  }
  DrawLevel(FirstLevel(cameraVehicle_, 2), frame);
}

void WorldClient::DrawHurdles(const View& view) {
  const Runner* focus = DisplayRunner(view.focus);
  LodInstance* level = FirstLevel(hurdle_, 0);
  if (raceType_ != kRaceHurdles || level == nullptr || focus == nullptr) return;
  const int32_t count = track_->GetObstacleCount();
  // Only a window of obstacles is tested, from one before the focus runner's next obstacle to two
  // after it. For example, a next obstacle of 0 gives 0 to 2, and a next obstacle of 5 with 6
  // obstacles gives 4 to 5.
  const int32_t first = std::max(0, focus->nextObstacle - 1);
  const int32_t last = std::min(count - 1, focus->nextObstacle + 2);
  for (int32_t i = first; i <= last; ++i) {
    const Matrix4* placement = track_->GetObstaclePlacement(i);
    if (placement == nullptr || !LevelInView(view, level, placement->TransformPoint(hurdleCentre_))) continue;
    DrawLevel(level, *placement);
    // Transparent faces are flushed after each hurdle that is drawn.
    pass_.push_back(Command(GC_FlushTransparent, nullptr));
  }
}

void WorldClient::DrawShadowsAndDust() {
  const bool projected = ProjectedShadows();
  // Detail 1 takes the simple blob and any other detail takes the projected block. The mesh of
  // that block's first element is what projected shadows draw.
  SceneBlock* blob = descriptor_->shadowDetail == 1 ? shadows_->Simple() : shadows_->Projected();
  LodInstance* level = blob != nullptr ? FirstLevel(blob->Object(), 0) : nullptr;
  ModuleInstance* module = level != nullptr && level->ModuleCount() > 0 ? level->Module(0) : nullptr;
  RenderElement* element = module != nullptr && module->ElementCount() > 0 ? module->Element(0, 0) : nullptr;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    if (visible_[i] == 0) continue;
    const Runner* runner = display_[i];
    HorseModel* model = static_cast<HorseModel*>(runner->model);
    // A runner without a usable projected shadow falls back to the chosen block's level as a blob
    // under display transform 1. That blob is 1.25 times larger for harness trot, and above detail
    // 3 no blob is drawn at all.
    if (projected && element != nullptr && model != nullptr && model->HasProjectedShadow()) {
      // The shadow mesh where the light puts the horse's picture, drawn
      // with the model's own shadow texture.
      pass_.push_back(Command(GC_LoadWorldMatrix, &model->ShadowTransform()));
      pass_.push_back(Command(GC_SetMaterial, &model->ProjectedMaterial()));
      pass_.push_back(Command(GC_DrawIndexedList, &element->Mesh()));
      ++placedCount_;
    } else if (level != nullptr && descriptor_->shadowDetail <= 3) {
      const Matrix4& place = runner->displayTransforms[1];
      DrawLevel(level, raceType_ == kRaceTrotHarness ? Then(Scale(1.25f), place) : place);
    }
    // Dust is drawn for every visible runner that has it, whatever the shadow path.
    if (model != nullptr && model->Dust() != nullptr) pass_.push_back(Command(GC_Call, model->Dust()->DrawChain()));
  }
}

void WorldClient::DrawDebug(const View& view) {
  const Runner* focus = DisplayRunner(view.focus);
  if (focus != nullptr) DrawLevel(FirstLevel(debug_, 0), focus->worldTransform);
}

uint8_t WorldClient::Pick(float x, float y) const {
  const CameraBase& camera = ActiveCamera(0);
  const Projection& projection = views_[0].projection;
  const float a = projection.cot;
  const float b = projection.aspect;
  // The ray through the screen point is built from the camera's right, up and forward rows, scaled
  // by cot and aspect. The point (0, 0) gives the forward row itself.
  Vector3 ray = camera.camera.Row(2) + camera.camera.Row(0) * (x / a) - camera.camera.Row(1) * (y / (a * b));
  ray.Normalize(ray);
  const Vector3 eye = camera.camera.Row(3);
  uint8_t best = kNoRunner;
  float bestDistance = 4.0f;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    // The ray is normalized, so the squared length of this cross product is the squared distance
    // from the runner to the ray's line. The limit 4 is the 2-unit radius squared.
    const Vector3 w = ray.Cross(display_[i]->worldTransform.Row(3) - eye);
    const float d = w.x * w.x + w.y * w.y + w.z * w.z;
    // The comparison is strict, so on a tie the lower runner index is kept.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

void WorldClient::ProjectRunner(const Vector3& position, Vector3* out) const {
  Vector3 v;
  // The tiny sphere test gives the point in view space. Dividing by z gives screen coordinates,
  // and y is negated so that down is positive.
  if (views_[0].projection.TestSphere(position, 0.01f, &v) && v.z != 0.0f) {
    *out = Vector3(v.x / v.z, -v.y / v.z, 0.0f);
  } else {
    *out = Vector3(5000.0f, 5000.0f, 0.0f);
  }
}
