// The menu engine's makers of graphs, 3D sprites and viewports.
#include "core/Log.h"
#include "display/MenuEngine.h"
#include "display/Sprite3D.h"
#include "display/SpriteGraph.h"
#include "display/SpriteViewport.h"

// Graphs, unlike 3D sprites and viewports, have their creation chain sent as soon as they are
// stored.
SpriteGraph* MenuEngine::NewSpriteGraph() {
  const int32_t slot = FindFreeSpriteSlot();
  if (slot < 0) {
    Log("MenuEngine::NewSpriteGraph : every sprite slot is taken\n");
    return nullptr;
  }
  return static_cast<SpriteGraph*>(StoreSprite(new (&block_) SpriteGraph(this, slot), true));
}

// Stored with false: nothing is sent to the renderer until a mesh or scene gives the sprite a
// chain.
Sprite3D* MenuEngine::NewSprite3D() {
  const int32_t slot = FindFreeSpriteSlot();
  if (slot < 0) {
    Log("MenuEngine::NewSprite3D : every sprite slot is taken\n");
    return nullptr;
  }
  return static_cast<Sprite3D*>(StoreSprite(new (&block_) Sprite3D(this, slot), false));
}

SpriteViewport* MenuEngine::NewSpriteViewport() {
  const int32_t slot = FindFreeSpriteSlot();
  if (slot < 0) {
    Log("MenuEngine::NewSpriteViewport : every sprite slot is taken\n");
    return nullptr;
  }
  return static_cast<SpriteViewport*>(StoreSprite(new (&block_) SpriteViewport(this, slot), false));
}
