/*
 * Loads a scene file into a scene object placement-constructed in the engine's block, and
 * reference-counts its device upload: the first Acquire runs the load chain, and the Release that
 * brings the count back to 0 runs the release chain. Both chains are set by MakeSceneObject, which
 * MaterialKit::Load calls.
 */
#include "display/Kit.h"

#include <new>

#include "core/MemoryBlock.h"
#include "display/DisplayAlloc.h"
#include "display/MenuEngine.h"
#include "render/MaterialDesc.h"
#include "render/MultiApiGraphic.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"

void* Kit::operator new(size_t size, MemoryBlock* block) { return DisplayAlloc(size, block); }
void Kit::operator delete(void* p) { DisplayFree(p); }
void Kit::operator delete(void* p, MemoryBlock*) { DisplayFree(p); }

Kit::Kit(MenuEngine* engine, int32_t slot) : engine_(engine), slot_(slot) {}

Kit::~Kit() {
  if (sceneObject_) {
    // The scene object was built by placement new in block memory, so it is destroyed by an
    // explicit destructor call and released through DisplayFree rather than delete.
    sceneObject_->~SceneObject();
    DisplayFree(sceneObject_);
    sceneObject_ = nullptr;
  }
}

bool Kit::MakeSceneObject(const char* fileName, int merge) {
  // A kit makes its scene object only once; a second call, or a kit without an engine, fails
  // without touching the existing object.
  if (sceneObject_ || !engine_) return false;
  MemoryBlock* block = &engine_->Block();
  void* memory = DisplayAlloc(sizeof(SceneObject), block);
  if (!memory) return false;
  sceneObject_ = new (memory) SceneObject(block, engine_->Renderer(), fileName,
                                          engine_->SurfaceFormat(), textureDetail_,
                                          /*useMaterials*/ 1, /*defaultAnimation*/ 0,
                                          /*executeNow*/ 0, /*progress*/ nullptr,
                                          engine_->MultiStage(), /*mipmaps*/ 1,
                                          /*stageFlags*/ 72, /*pathMode*/ 1,
                                          /*sortTransparent*/ 1, merge);
  MaterialSet* set = sceneObject_->Materials();
  // Each chain is a single call record that forwards to the material set's own chain; without a
  // material set the call target is null.
  loadChain_ = GraphicCommand{GC_Call, set ? set->UploadChain() : nullptr, nullptr};
  releaseChain_ = GraphicCommand{GC_Call, set ? set->ReleaseChain() : nullptr, nullptr};
  return true;
}

void Kit::Animate(float time) {
  if (sceneObject_) sceneObject_->Animate(time);
}

void Kit::Acquire(MultiApiGraphic* renderer) {
  // Example: of two Acquires, only the 0 to 1 step uploads; of the two Releases that follow, only
  // the 1 to 0 step sends the release chain. A null renderer still changes the count.
  if (useCount_ == 0 && renderer) renderer->Execute(&loadChain_);
  ++useCount_;
}

void Kit::Release(MultiApiGraphic* renderer) {
  --useCount_;
  if (useCount_ == 0 && renderer) renderer->Execute(&releaseChain_);
}

static void SetDepthMode(SceneObject* scene, int32_t mode) {
  MaterialSet* set = scene ? scene->Materials() : nullptr;
  if (!set) return;
  for (int32_t i = 0; i < set->MaterialCount(); ++i) {
    MaterialDesc* m = set->Material(i);
    m->depth.mode = mode;
    m->depth.apply = ZAPPLY_MODE;
  }
}

void Kit::DisableZBuffer() { SetDepthMode(sceneObject_, ZMODE_OFF); }
void Kit::EnableZBuffer() { SetDepthMode(sceneObject_, ZMODE_TEST_WRITE); }

bool Kit::HoldsRecord(const void* record) const {
  MaterialSet* set = sceneObject_ && record ? sceneObject_->Materials() : nullptr;
  if (!set) return false;
  // Only addresses are compared, textures first and then materials.
  for (int32_t i = 0; i < set->TextureCount(); ++i)
    if (set->Texture(i) == record) return true;
  for (int32_t i = 0; i < set->MaterialCount(); ++i)
    if (set->Material(i) == record) return true;
  return false;
}
