// The menu engine's makers of kits and sprites: each takes the lowest free
// slot of its pool and stores the new object there.
#include "core/Log.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/MeshKit.h"
#include "display/Sprite2D.h"
#include "display/Sprite2DUT.h"

// The kit is built for the slot found here; StoreKit checks that slot again and deletes the kit if
// it is no longer free.
MaterialKit* MenuEngine::NewMaterialKit(const char* fileName) {
  const int32_t slot = FindFreeKitSlot();
  if (slot < 0) {
    Log("MenuEngine::NewMaterialKit : every kit slot is taken, %s not loaded\n",
        fileName ? fileName : "");
    return nullptr;
  }
  return static_cast<MaterialKit*>(StoreKit(new (&block_) MaterialKit(this, slot), fileName));
}

MeshKit* MenuEngine::NewMeshKit(const char* fileName, int32_t world) {
  const int32_t slot = FindFreeKitSlot();
  if (slot < 0) {
    Log("MenuEngine::NewMeshKit : every kit slot is taken, %s not loaded\n",
        fileName ? fileName : "");
    return nullptr;
  }
  auto* kit = new (&block_) MeshKit(this, slot);
  // The world flag is set before StoreKit, which loads the file, so the load already sees it.
  if (world != 0) kit->SetWorld();
  return static_cast<MeshKit*>(StoreKit(kit, fileName));
}

// The cast is valid because StoreSprite returns either the pointer it was given or null; true
// sends the sprite's creation chain as soon as it is stored.
Sprite2D* MenuEngine::NewSprite2D() {
  const int32_t slot = FindFreeSpriteSlot();
  if (slot < 0) {
    Log("MenuEngine::NewSprite2D : every sprite slot is taken\n");
    return nullptr;
  }
  return static_cast<Sprite2D*>(StoreSprite(new (&block_) Sprite2D(this, slot), true));
}

Sprite2DUT* MenuEngine::NewSprite2DUT() {
  const int32_t slot = FindFreeSpriteSlot();
  if (slot < 0) {
    Log("MenuEngine::NewSprite2DUT : every sprite slot is taken\n");
    return nullptr;
  }
  return static_cast<Sprite2DUT*>(StoreSprite(new (&block_) Sprite2DUT(this, slot), true));
}
