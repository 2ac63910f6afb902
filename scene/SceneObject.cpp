/*
 * Turns a scene file into a drawable object. The constructor loads the file into a SceneData, then
 * builds the renderer features, the material set, the light sets and one AnimationInstance per
 * animation, in that order. The animations receive the materials and the first light set, so those
 * must exist before BuildInstances runs. Each animation's upload and release chains are linked
 * into the object's two command arrays. The destructor runs the release chains when the object was
 * built to upload at once, clears renderer state that points into this object, and then frees the
 * instances before the materials and the scene.
 */
#include "scene/SceneObject.h"

#include "core/Log.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/SceneData.h"
#include "scene/SceneObjectAlloc.h"
#include "scene/SceneProgress.h"

namespace {

// Any nonzero int counts as set, so merge = 2 gives true.
SceneObjectOptions MakeOptions(int32_t textureFormat, int32_t textureDetail, int useMaterials,
                               int defaultAnimation, int executeNow, SceneProgress* progress,
                               int multiStage, int mipmaps, uint32_t stageFlags, int32_t pathMode,
                               int sortTransparent, int merge) {
  SceneObjectOptions options;
  options.textureFormat = textureFormat;
  options.textureDetail = textureDetail;
  options.useMaterials = useMaterials != 0;
  options.defaultAnimation = defaultAnimation != 0;
  options.executeNow = executeNow != 0;
  options.progress = progress;
  options.multiStage = multiStage != 0;
  options.mipmaps = mipmaps != 0;
  options.stageFlags = stageFlags;
  options.pathMode = pathMode;
  options.sortTransparent = sortTransparent != 0;
  options.merge = merge != 0;
  return options;
}

// Calls every module of every level of every animation of an object.
template <class F>
void ForEachModule(const SceneObject& object, bool finestOnly, F f) {
  for (int32_t a = 0; a < object.AnimationCount(); ++a) {
    AnimationInstance* animation = object.Animation(a);
    // With finestOnly, only level 0 is visited, or no level when the animation has none.
    const int32_t levels = finestOnly && animation->LevelCount() > 0 ? 1 : animation->LevelCount();
    for (int32_t l = 0; l < levels; ++l) {
      LodInstance* level = animation->Level(l);
      for (int32_t m = 0; m < level->ModuleCount(); ++m) f(*level->Module(m));
    }
  }
}

}  // namespace

SceneObject::SceneObject(MemoryBlock* block, MultiApiGraphic* renderer, const char* fileName,
                         int32_t textureFormat, int32_t textureDetail, int useMaterials,
                         int defaultAnimation, int executeNow, SceneProgress* progress,
                         int multiStage, int mipmaps, uint32_t stageFlags, int32_t pathMode,
                         int sortTransparent, int merge)
    : SceneObject(block, renderer, fileName,
                  MakeOptions(textureFormat, textureDetail, useMaterials, defaultAnimation,
                              executeNow, progress, multiStage, mipmaps, stageFlags, pathMode,
                              sortTransparent, merge)) {}

SceneObject::SceneObject(MemoryBlock* block, MultiApiGraphic* renderer, const char* fileName,
                         const SceneObjectOptions& options)
    : block_(block), renderer_(renderer), options_(options) {
  Build(fileName);
}

SceneObject::~SceneObject() {
  // Without executeNow the owner is left to run the release chains.
  if (options_.executeNow && renderer_) {
    renderer_->Execute(release_);
    if (materials_) renderer_->Execute(materials_->ReleaseChain());
  }
  // This must come before FreeInstances, because it reads each module's LightSelection through
  // ForEachModule.
  ForgetRendererState();
  FreeInstances();
  SceneDelete(block_, materials_);
  SceneDelete(block_, scene_);
}

void SceneObject::ForgetRendererState() {
  if (!renderer_) return;
  // The renderer remembers the last light selection and material it was
  // given; when they are this object's (or the selection uses this object's
  // light sets), it is told to forget them before they are freed.
  LightSelection* current = renderer_->CurrentLights();
  bool ours = current && (current->set == lights_.First() || current->set == lights_.Second());
  // A module's own selection can be the renderer's current one; comparing its address is enough,
  // and a null current never matches.
  ForEachModule(*this, false, [&](ModuleInstance& module) { ours = ours || current == &module.Lights(); });
  if (ours) renderer_->Command(GC_SetLights, nullptr);
  MaterialDesc* material = renderer_->CurrentMaterial();
  // Stops at the first match, since the renderer holds a single current material.
  for (int32_t i = 0; material && materials_ && i < materials_->MaterialCount(); ++i) {
    if (material != materials_->Material(i)) continue;
    renderer_->Command(GC_SetMaterial, nullptr);
    break;
  }
}

void SceneObject::Build(const char* fileName) {
  // Gives the log messages text even for a null file name.
  const char* label = fileName ? fileName : "";
  scene_ = SceneNew<SceneData>(block_, block_);
  if (!scene_) {
    Log("SceneObject : no memory for the scene of %s\n", label);
    return;
  }
  // A null file name counts as error 1; any nonzero result means loading failed.
  const int error = fileName ? scene_->Load(fileName, nullptr, options_.pathMode) : 1;
  loaded_ = error == 0;
  if (loaded_) {
    // The merge runs before the animation check, so a merged scene is not given a default
    // animation.
    if (options_.merge) scene_->MergeIntoWorld();
    if (scene_->GetAnimationCount() == 0) {
      if (options_.defaultAnimation)
        scene_->CreateDefaultAnimation(kDefaultAnimationName, kDefaultModuleName, kDefaultFramesPerSecond);
      else
        scene_->MeshesToAnimations();
    }
  } else {
    Log("SceneObject : %s could not be loaded (error %d); nothing to draw\n", label, error);
  }

  // This runs whether or not loading succeeded, so a failed file still gets a material set and
  // light block.
  features_ = RendererFeatures::Query(renderer_);
  materials_ = SceneNew<MaterialSet>(block_, block_, renderer_, scene_);
  if (!materials_ || !materials_->Build(options_, features_)) {
    Log("SceneObject : no memory for the textures and materials of %s\n", label);
    loaded_ = false;
  }
  // The lights must be built before BuildInstances, which hands lights_.First() to every
  // animation.
  lights_.Build(scene_);
  if (!BuildInstances()) {
    Log("SceneObject : no memory for the drawables of %s\n", label);
    loaded_ = false;
  }

  if (options_.executeNow && renderer_) {
    renderer_->Execute(upload_);
    if (materials_) renderer_->Execute(materials_->UploadChain());
    if (options_.progress) options_.progress->Done();
    // Source geometry is freed only after the upload chains have run, and only with hardware
    // vertices.
    if (features_.hardwareVertices) ReleaseSourceGeometry();
  }
}

bool SceneObject::BuildInstances() {
  const int32_t count = scene_->GetAnimationCount();
  // With no animations, the arrays and chains stay null and this counts as success.
  if (count <= 0) return true;
  const size_t n = static_cast<size_t>(count);
  animations_ = SceneNewArray<AnimationInstance>(block_, n, block_);
  upload_ = SceneNewArray<GraphicCommand>(block_, n);
  release_ = SceneNewArray<GraphicCommand>(block_, n);
  // The count is set before the null check so that FreeInstances destroys whatever was allocated;
  // it skips arrays that are null.
  animationCount_ = count;
  if (!animations_ || !upload_ || !release_) {
    FreeInstances();
    return false;
  }
  bool ok = true;
  for (int32_t a = 0; a < count; ++a) {
    // The call comes before `&& ok`, so every animation is still built after one fails.
    ok = animations_[a].Build(renderer_, scene_->GetAnimation(a), materials_, lights_.First(),
                              options_, features_.hardwareVertices) && ok;
    // Each entry links to the next and the last has a null link; with 3 animations the chain is
    // upload_[0] → [1] → [2] → null.
    upload_[a] = GraphicCommand{GC_Call, animations_[a].UploadChain(), a + 1 < count ? &upload_[a + 1] : nullptr};
    release_[a] =
        GraphicCommand{GC_Call, animations_[a].ReleaseChain(), a + 1 < count ? &release_[a + 1] : nullptr};
  }
  return ok;
}

void SceneObject::FreeInstances() {
  const size_t n = static_cast<size_t>(animationCount_);
  SceneDeleteArray(block_, animations_, n);
  SceneDeleteArray(block_, upload_, n);
  SceneDeleteArray(block_, release_, n);
  animations_ = nullptr;
  upload_ = release_ = nullptr;
  animationCount_ = 0;
}

AnimationInstance* SceneObject::Animation(int32_t i) const {
  return i >= 0 && i < animationCount_ ? &animations_[i] : nullptr;
}

void SceneObject::Animate(float time) {
  for (int32_t a = 0; a < animationCount_; ++a) animations_[a].PlayFrames(time);
}

void SceneObject::ShareLights(SceneObject* other) {
  LightSet* set = other ? other->lights_.First() : nullptr;
  // A null other gives a null set and a count of 0, which switches every light off.
  const int32_t count = set ? set->UsedCount() : 0;
  ForEachModule(*this, false, [&](ModuleInstance& module) {
    LightSelection& lights = module.Lights();
    lights.set = set;
    // With a UsedCount of 1, on becomes {1, 0}; counts of kMaxLights or more turn every slot on.
    for (int32_t i = 0; i < kMaxLights; ++i) lights.on[i] = i < count ? 1 : 0;
  });
}

void SceneObject::UseSecondLightSet() {
  LightSet* set = lights_.Second();
  // Only level 0 switches sets; coarser levels keep their light selection.
  ForEachModule(*this, true, [&](ModuleInstance& module) { module.Lights().set = set; });
}

void SceneObject::ReleaseSourceGeometry() {
  ForEachModule(*this, false, [](ModuleInstance& module) {
    // Only modules whose meshes are all on the device give up their geometry. Faces are kept
    // (true), and the instance forgets its vertex pointers into the freed data.
    if (!module.Source() || !module.AllOnDevice()) return;
    module.Source()->ReleaseSourceGeometry(true);
    module.ForgetVertices();
  });
}
