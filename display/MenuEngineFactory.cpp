// The menu engine's makers of kits and sprites: each takes the lowest free
// slot of its pool and stores the new object there.
#include "core/Log.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/MeshKit.h"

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
  if (world != 0) kit->SetWorld();
  return static_cast<MeshKit*>(StoreKit(kit, fileName));
}
