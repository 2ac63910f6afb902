#pragma once
// Every sprite of the display layer: an object in a slot of the menu
// engine's sprite pool that owns the command chains the renderer runs for it
// and rebuilds its geometry lazily. A change only marks the sprite dirty and
// queues its slot once; the menu engine rebuilds the queued sprites once per
// frame.
//
// Chains: the creation chain is sent once when the sprite is made (or its
// mesh set), the release chain just before it is deleted, and the display
// list draws it every frame; its first record is the head that a GUI
// container links with a call record. Sprites are made in the menu engine's
// memory block and deleted through their virtual destructor.
#include <cstddef>
#include <cstdint>

#include "render/GraphicCommand.h"

class Kit;
class SpriteContainer;
class MemoryBlock;
class MenuEngine;

class DisplayObject {
public:
  static void* operator new(size_t size, MemoryBlock* block);
  static void operator delete(void* p);
  static void operator delete(void* p, MemoryBlock* block);

  DisplayObject(MenuEngine* engine, int32_t slot);
  // Frees the creation and release chains; each class frees its own
  // display-list records.
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  virtual void SetColor(uint32_t colour) = 0;
  virtual void Rotate(float a, float b, float c) = 0;
  // Releases what the sprite put on the device (called just before the
  // sprite is deleted).
  virtual void ReleaseDeviceData() = 0;
  virtual void BuildIndices() = 0;
  // Lays the sprite out again; clears the dirty flag and never queues a
  // sprite. Only the menu engine's update calls it.
  virtual void Rebuild() = 0;
  virtual int32_t IsDirty() { return dirty_; }
  // The kit is about to be deleted: a sprite that shows one of its
  // materials or meshes lets go of it and shows nothing until it is given
  // another. Nothing may keep pointing into a deleted kit.
  virtual void ForgetKit(const Kit* kit) { (void)kit; }

  // Marks the sprite dirty and queues its slot with the engine, once until
  // the next rebuild.
  void Invalidate();

  MenuEngine* Engine() const { return engine_; }
  int32_t Slot() const { return slot_; }
  // The GUI container that holds the sprite (it sets itself when the sprite
  // is attached); null for a free sprite.
  SpriteContainer* Container() const { return container_; }
  void SetContainer(SpriteContainer* container) { container_ = container; }
  GraphicCommand* CreationChain() const { return creationChain_; }
  GraphicCommand* ReleaseChain() const { return releaseChain_; }
  // The head of the display list (null while the class has none).
  GraphicCommand* DisplayList() const {
    return displayList_ && displayListLength_ > 0 ? displayList_[0] : nullptr;
  }
  GraphicCommand* DisplayRecord(int32_t i) const {
    return displayList_ && i >= 0 && i < displayListLength_ ? displayList_[i] : nullptr;
  }

protected:
  // count records from the engine's block, linked in order and all op 0
  // (null when count is 0 or memory runs out).
  GraphicCommand* NewChain(int32_t count);
  void FreeChain(GraphicCommand* chain);
  MemoryBlock* Block() const;

  int32_t slot_;
  MenuEngine* engine_;
  SpriteContainer* container_ = nullptr;
  int32_t dirty_ = 0;
  int32_t indicesStale_ = 0;
  GraphicCommand* creationChain_ = nullptr;
  GraphicCommand* releaseChain_ = nullptr;
  // The records that draw the sprite, owned by each class; entry 0 is the
  // head.
  GraphicCommand** displayList_ = nullptr;
  int32_t displayListLength_ = 0;
};
