/*
 * Builds and frees the mesh instances of a mesh kit. Load makes the scene object once. It then
 * takes from the engine's memory block an array of pointers sized by the scene's animation count,
 * and builds one instance per animation with placement new, initialising each in turn. FreeMeshes,
 * which the destructor runs, sends the release chain of every loaded instance to the renderer,
 * destroys each instance by hand and returns all memory to the same block. meshCount_ counts only
 * the instances actually built, so GetMesh and FindMesh stop before any slot left null by a failed
 * allocation.
 */
#include "display/MeshKit.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "display/MenuEngine.h"
#include "display/MeshInstance.h"
#include "render/MultiApiGraphic.h"
#include "scene/SceneObject.h"

MeshKit::MeshKit(MenuEngine* engine, int32_t slot) : Kit(engine, slot) {}

MeshKit::~MeshKit() { FreeMeshes(); }

void MeshKit::FreeMeshes() {
  if (!meshes_) return;
  MemoryBlock* block = engine_ ? &engine_->Block() : nullptr;
  // Without an engine no release chain can be sent, but the instances are still destroyed and
  // freed.
  MultiApiGraphic* renderer = engine_ ? engine_->Renderer() : nullptr;
  for (int32_t i = 0; i < meshCount_; ++i) {
    MeshInstance* mesh = meshes_[i];
    if (!mesh) continue;
    if (mesh->IsLoaded() && renderer) renderer->Execute(mesh->ReleaseChain());
    // The instances were built with placement new, so the destructor is called explicitly before
    // the memory goes back to the block.
    mesh->~MeshInstance();
    FreeFrom(block, mesh);
  }
  FreeFrom(block, meshes_);
  meshes_ = nullptr;
  meshCount_ = 0;
}

int32_t MeshKit::Load(const char* fileName) {
  // loaded_ is also set on each failure path below, so a kit whose file failed stays empty and
  // cannot be loaded again.
  if (loaded_) {
    Log("MeshKit::Load : the kit already holds a file, %s not loaded\n", fileName ? fileName : "");
    return meshCount_;
  }
  if (!MakeSceneObject(fileName, world_)) {
    Log("MeshKit::Load : no memory for the scene of %s\n", fileName ? fileName : "");
    loaded_ = 1;
    return 0;
  }
  const int32_t count = sceneObject_->AnimationCount();
  MemoryBlock* block = &engine_->Block();
  if (count > 0) {
    meshes_ = static_cast<MeshInstance**>(AllocFrom(block, sizeof(MeshInstance*) * count));
    if (!meshes_) {
      Log("MeshKit::Load : no memory for the %d meshes of %s\n", count, fileName);
      loaded_ = 1;
      return 0;
    }
    // Zeroed so that slots after a failed instance allocation stay null, which FreeMeshes skips.
    std::memset(meshes_, 0, sizeof(MeshInstance*) * count);
    for (int32_t i = 0; i < count; ++i) {
      void* memory = AllocFrom(block, sizeof(MeshInstance));
      if (!memory) {
        Log("MeshKit::Load : no memory for mesh %d of %s\n", i, fileName);
        break;
      }
      meshes_[i] = new (memory) MeshInstance(this);
      // Raised only after a successful allocation: if mesh 3 of 5 fails, the kit keeps meshes 0 to
      // 2 and Load returns 3.
      meshCount_ = i + 1;
      meshes_[i]->Init(sceneObject_->Animation(i));
    }
  }
  loaded_ = 1;
  return meshCount_;
}

MeshInstance* MeshKit::GetMesh(int32_t index) const {
  return meshes_ && index >= 0 && index < meshCount_ ? meshes_[index] : nullptr;
}

MeshInstance* MeshKit::FindMesh(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < meshCount_; ++i) {
    const char* own = meshes_[i]->Name();
    if (own && std::strcmp(own, name) == 0) return meshes_[i];
  }
  return nullptr;
}
