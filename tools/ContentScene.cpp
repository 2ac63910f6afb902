/*
 * Wraps a scene record that a recipe fills in step by step: textures and materials by index, a sun
 * light, meshes and frame animations, and actor placements, most of them added through the scene
 * builder. Save must come last, because it turns the static meshes into animations, recomputes
 * bounds and writes the file.
 */
#include "tools/ContentScene.h"

#include "core/MemoryBlock.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneFileWriter.h"

ContentScene::ContentScene() : scene_(std::make_unique<SceneData>(nullptr)) {}

ContentScene::~ContentScene() = default;

int32_t ContentScene::Texture(const char* file) {
  // A file that was already added returns its existing index, so each picture appears once however
  // many materials use it; -1 when the texture cannot be set up.
  const int32_t found = scene_->FindTexture(file);
  if (found >= 0) return found;
  const int32_t i = scene_->AddTexture(file, 0);
  SceneTexture* texture = scene_->GetTexture(i);
  if (texture == nullptr || !texture->SetFrameCount(1) || !texture->SetFrame(0, file)) return -1;
  return i;
}

int32_t ContentScene::Material(const char* name, int32_t texture, int32_t kind) {
  const int32_t i = scene_->AddMaterial(name);
  SceneMaterial* material = scene_->GetMaterial(i);
  if (material == nullptr) return -1;
  material->kind = kind;
  material->SetStageCount(1);
  MaterialStage* stage = material->Stage(0);
  stage->textureIndex = texture;
  stage->colorArg1 = 1;  // texture
  stage->colorArg2 = 3;  // lit vertex colour
  stage->operation = 4;  // modulate
  // Pictures repeat across the larger faces (turf, courses, clouds).
  stage->wrapU = 1;
  stage->wrapV = 1;
  return i;
}

void ContentScene::Sun(const Vector3& direction) {
  SceneBuilder builder(*scene_);
  // The colours are fixed: a grey ambient, a diffuse with slightly less blue, and no specular.
  SceneLight* light = scene_->GetLight(builder.AddLight("Soleil"));
  if (light == nullptr) return;
  light->SetType(SceneLight::kDirectional);
  light->SetAmbient(Vector3(0.45f, 0.45f, 0.45f));
  light->SetDiffuse(Vector3(0.75f, 0.75f, 0.7f));
  light->SetSpecular(Vector3(0.0f, 0.0f, 0.0f));
  Vector3 d;
  d.Normalize(direction);
  light->SetDirection(d);
}

namespace {

// Modules and meshes are lit by the scene's first light when it has one.
void UseSun(const SceneData& scene, int32_t* count, int32_t* lights) {
  *count = scene.GetLightCount() > 0 ? 1 : 0;
  // The lights list holds index 0 either way; count decides whether it is used.
  lights[0] = 0;
}

}  // namespace

bool ContentScene::Static(const char* name, const ContentMesh& mesh) {
  SceneBuilder builder(*scene_);
  SceneMesh* target = scene_->GetMesh(builder.AddMesh(name));
  if (target == nullptr || !mesh.Write(*target)) return false;
  UseSun(*scene_, &target->lightCount, target->lights);
  return true;
}

bool ContentScene::Animation(const char* name, const std::vector<ContentMesh>& frames, float framesPerSecond) {
  SceneAnimation* animation = scene_->GetAnimation(scene_->AddAnimation(name));
  if (animation == nullptr || !animation->SetLevelCount(1)) return false;
  // Duration is the frame count over the rate: 12 meshes at 24 frames per second last 0.5 seconds.
  animation->SetDuration(static_cast<float>(frames.size()) / framesPerSecond);
  SceneLod* level = animation->Level(0);
  level->SetFrameRate(framesPerSecond);
  SceneModule* module = level->AddModule();
  if (module == nullptr || !module->SetName(name) || !module->SetKind(SceneModule::kFrames)) return false;
  UseSun(*scene_, &module->lightCount, module->lights);
  bool ok = true;
  for (const ContentMesh& frame : frames) {
    // Each frame is written into a temporary mesh that the module takes its frame from. The mesh
    // is deleted before the next frame, whether or not this one succeeded, and one zero frame
    // vector is appended per frame.
    SceneMesh* mesh = SceneNew<SceneMesh>(nullptr, nullptr);
    ok = mesh != nullptr && frame.Write(*mesh) && level->AppendFrameVector(Vector3()) &&
         module->AddFrameFromMesh(*mesh);
    SceneDelete(nullptr, mesh);
    if (!ok) return false;
  }
  // The frame tables are built once, after every frame has been added.
  return module->BuildFrameTables();
}

bool ContentScene::Actor(const char* sectorName, const char* objectName, const char* sampleName,
                         const Vector3& position, float radius) {
  SceneBuilder builder(*scene_);
  return builder.AddActorObject(sectorName, objectName, sampleName, position, radius) >= 0;
}

int ContentScene::Save(const std::string& fileName, bool compress) {
  // Statics are recentred on their boxes and become an animation each, after
  // the animations built frame by frame.
  SceneData& scene = *scene_;
  // Bounds are needed before the conversion, which recentres each static on its box, and again
  // after it, since the recentred meshes have moved; sector bounds come from the finished ones. A
  // failed conversion returns 1.
  scene.ComputeBounds();
  if (!scene.MeshesToAnimations()) return 1;
  scene.ComputeBounds();
  SceneBuilder builder(scene);
  builder.ComputeSectorBounds();
  return SceneFileWriter::Save(scene, fileName.c_str(), compress ? 1 : 0);
}
