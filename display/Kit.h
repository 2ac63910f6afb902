#pragma once
// A scene file loaded for the menus, kept in a slot of the menu engine's kit
// pool. The kit holds one scene object (the file's textures and materials
// and one animation instance per animation); its textures reach the device
// only while the kit is acquired. Material kits and mesh kits derive from
// it and give Load its meaning.
//
// Kits are made in the menu engine's memory block and deleted through their
// virtual destructor.
#include <cstddef>
#include <cstdint>

#include "render/GraphicCommand.h"

class MemoryBlock;
class MenuEngine;
class MultiApiGraphic;
class SceneObject;

class Kit {
public:
  static void* operator new(size_t size, MemoryBlock* block);
  static void operator delete(void* p);
  static void operator delete(void* p, MemoryBlock* block);

  Kit(MenuEngine* engine, int32_t slot);
  // Deletes the scene object.
  virtual ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // Loads the file; the number of materials or meshes made.
  virtual int32_t Load(const char* fileName) = 0;

  // Every animation of the scene shows its frame of time (seconds).
  void Animate(float time);
  // Uploads the textures on the first acquire; counts the use.
  void Acquire(MultiApiGraphic* renderer);
  // Counts the use back; releases the textures when the count drops from 1
  // to 0. The count is not held at 0.
  void Release(MultiApiGraphic* renderer);
  // Every material of the scene draws without (with) the depth buffer.
  void DisableZBuffer();
  void EnableZBuffer();
  // True when record is one of the texture or material records of the
  // kit's scene: the cursor and the video in a texture point at them, and
  // must let go before the kit is deleted.
  bool HoldsRecord(const void* record) const;

  MenuEngine* Engine() const { return engine_; }
  int32_t Slot() const { return slot_; }
  bool IsLoaded() const { return loaded_ != 0; }
  int32_t UseCount() const { return useCount_; }
  SceneObject* Scene() const { return sceneObject_; }
  GraphicCommand* LoadChain() { return &loadChain_; }
  GraphicCommand* ReleaseChain() { return &releaseChain_; }

protected:
  // Makes the scene object that both kinds of kit load their file into:
  // the engine's texture format and multi-stage value, nothing uploaded at
  // creation, a file without animations getting one per mesh; merge asks for
  // a world scene. Points the load and release chains at its material set's
  // chains. False when nothing could be made.
  bool MakeSceneObject(const char* fileName, int merge);

  MenuEngine* engine_;
  int32_t loaded_ = 0;
  int32_t slot_;
  int32_t textureDetail_ = 3;
  int32_t useCount_ = 0;
  SceneObject* sceneObject_ = nullptr;
  GraphicCommand loadChain_;
  GraphicCommand releaseChain_;
};
