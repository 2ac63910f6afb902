#pragma once
// A kit of meshes: a scene file whose animations (or meshes, for a file
// without animations) become mesh instances for 3D sprites. A world kit's
// scene, when none of its levels has more than one frame, is merged into
// the single animation "World".
#include <cstdint>

#include "display/Kit.h"

class MeshInstance;

class MeshKit : public Kit {
public:
  MeshKit(MenuEngine* engine, int32_t slot);
  // Sends the release chain of every mesh that was loaded, then frees the
  // meshes (before the scene object they point into).
  ~MeshKit() override;

  // Loads the scene (nothing is uploaded) and makes one mesh instance per
  // animation. Returns the number of meshes. A file that cannot be read
  // gives a kit without meshes. A kit loads once; a second call changes
  // nothing.
  int32_t Load(const char* fileName) override;

  // Asks for the world merge; set before Load.
  void SetWorld() { world_ = 1; }
  int32_t IsWorld() const { return world_; }

  // The mesh at index, or null outside the meshes.
  MeshInstance* GetMesh(int32_t index) const;
  // The first mesh whose name equals name byte for byte; null when there
  // is none.
  MeshInstance* FindMesh(const char* name) const;
  int32_t MeshCount() const { return meshCount_; }

private:
  void FreeMeshes();

  int32_t meshCount_ = 0;
  MeshInstance** meshes_ = nullptr;
  int32_t world_ = 0;
};
