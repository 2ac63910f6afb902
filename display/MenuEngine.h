#pragma once
// The hub of the display layer. It owns every sprite and every kit in two
// fixed-size pools, rebuilds the sprites that changed once per frame (newest
// change first), animates the kits' textures, and keeps the head of the 2D
// layer: a short command chain that sets the full-screen viewport, culling
// off, clipping on, the 2D layer's view and projection matrices and
// transparent sorting off, which the application runs every frame before
// the GUI's chain. It also carries the mouse-cursor record, the one
// video-in-texture request of the program and the default render modes that
// new sprites take.
//
// The 2D layer's world space: x right and y up in pixels, origin at the
// bottom-left corner of the viewport, z = 0 on the screen; its camera (a
// 48-degree lens, near 10, far 3000) is placed so that one unit of that
// plane covers one pixel.
#include <cstdint>

#include "core/BitSet.h"
#include "core/MemoryBlock.h"
#include "render/GraphicCommand.h"
#include "render/RenderRecords.h"
#include "scene/Camera.h"
#include "scene/Projection.h"

class DisplayObject;
class Kit;
class Material;
class MaterialKit;
class MeshKit;
class Sprite2D;
class Sprite2DUT;
class Sprite3D;
class SpriteGraph;
class SpriteViewport;
class MultiApiGraphic;
struct TextureDesc;

class MenuEngine {
public:
  static constexpr int32_t kBlockSize = 0x6000000;
  static constexpr const char* kBlockName = "Menu engine Memory Block";
  static constexpr int32_t kVideoNameSize = 1024;
  // Half the lens angle of the 2D layer's camera, in radians (24 degrees).
  static constexpr float kHalfFov = 0.41887903f;
  static constexpr int kHeadChainLength = 6;

  MenuEngine();
  ~MenuEngine();
  MenuEngine(const MenuEngine&) = delete;
  MenuEngine& operator=(const MenuEngine&) = delete;

  // Makes the pools, the records, the 2D layer's lens and camera and the
  // head chain. The game passes 512 kits and 131072 sprites, the surface
  // format of its video mode, 10.0, 3000.0 and 1. False when the pools or
  // records cannot be allocated (the engine is then unusable) or Init was
  // already done.
  bool Init(MultiApiGraphic* renderer, const ViewportDesc& viewport, int32_t kitCapacity,
            int32_t spriteCapacity, int32_t surfaceFormat, float nearPlane, float farPlane,
            int32_t multiStage);

  // Once per frame: animates the kits (only when there are any: the clock
  // is not read otherwise), swaps the dirty lists and rebuilds the sprites
  // queued since the last update, newest first.
  void Update();
  // The head of the 2D layer's chain (null before Init).
  GraphicCommand* HeadChain() { return head_; }

  // Sprite pool. The lowest free slot, or -1 when every slot is taken.
  int32_t FindFreeSpriteSlot() const;
  // Puts a sprite made for a free slot into the pool; with sendCreation its
  // creation chain is run at once (op 92), so that its vertex shader is
  // made and its mesh uploaded. Returns the sprite, or null (and deletes the
  // sprite) when its slot is not free.
  DisplayObject* StoreSprite(DisplayObject* sprite, bool sendCreation);
  // Releases the sprite's device data, empties its slot and deletes it. A
  // sprite that is not the one its slot holds is refused (log line).
  void DeleteSprite(DisplayObject* sprite);
  // Appends a slot to the dirty list being filled; the new dirty count.
  // Only DisplayObject::Invalidate calls it.
  int32_t QueueDirty(int32_t slot);
  DisplayObject* SpriteAt(int32_t slot) const;
  // A new 2D sprite in the lowest free slot, its creation chain sent at
  // once; null when the pool is full.
  Sprite2D* NewSprite2D();
  Sprite2DUT* NewSprite2DUT();
  // A graph (its creation chain sent at once), a 3D sprite and a viewport
  // (their chains are empty until a mesh or scene is set); null when the
  // pool is full.
  SpriteGraph* NewSpriteGraph();
  Sprite3D* NewSprite3D();
  SpriteViewport* NewSpriteViewport();

  // Kit pool. The lowest free slot, or -1 when every slot is taken.
  int32_t FindFreeKitSlot() const;
  // Puts a kit made for a free slot into the pool, loads the file into it,
  // then counts it. Returns the kit, or null (and deletes the kit) when its
  // slot is not free.
  Kit* StoreKit(Kit* kit, const char* fileName);
  // Deletes the kit whatever its use count and empties its slot. A kit that
  // is not the one its slot holds is refused (log line).
  // Before the kit goes, every sprite showing one of its materials or
  // meshes forgets it, the cursor drawn with one of its materials goes back
  // to a blank record and a video playing into one of its textures stops:
  // nothing keeps pointing into the deleted kit.
  void DeleteKit(Kit* kit);
  Kit* KitAt(int32_t slot) const;
  // A new kit in the lowest free slot with the file loaded into it; null
  // when the pool is full. A mesh kit with the world flag merges its scene
  // into one "World" animation.
  MaterialKit* NewMaterialKit(const char* fileName);
  MeshKit* NewMeshKit(const char* fileName, int32_t world);

  // Mouse cursor: the cursor draws with the material's own render record,
  // whose first stage gets colour and alpha flags 17 (select the texture).
  void SetMouseMaterial(Material* material);
  void SetMousePosition(int32_t x, int32_t y);
  void ShowSystemCursor();

  // Video in a texture, one at a time. OpenVideo copies the name (shorter
  // than 1024 characters) into the engine's own buffer.
  int32_t OpenVideo(TextureDesc* texture, const char* fileName);
  int32_t CloseVideo();
  void PlayVideo();
  void StopVideo();
  // 1 when playback has completed.
  int32_t IsVideoEnded();

  int32_t GetViewportWidth() const { return static_cast<int32_t>(viewport_.width); }
  int32_t GetViewportHeight() const { return static_cast<int32_t>(viewport_.height); }
  // Pixel sizes become screen units through this factor; one unit is one
  // pixel.
  static float GetUnitScale() { return 1.0f; }

  // Default render modes that new sprites take (the natives read and write
  // them directly).
  void SetDefaultShadingMode(uint32_t colourMode, uint32_t alphaMode) {
    defaultColourShading_ = colourMode;
    defaultAlphaShading_ = alphaMode;
  }
  uint32_t DefaultColourShadingMode() const { return defaultColourShading_; }
  uint32_t DefaultAlphaShadingMode() const { return defaultAlphaShading_; }
  int32_t DefaultBlendingMode() const { return defaultBlending_; }
  void SetDefaultBlendingMode(int32_t mode) { defaultBlending_ = mode; }

  MultiApiGraphic* Renderer() const { return renderer_; }
  MemoryBlock& Block() { return block_; }
  uint32_t ScreenVertexFormat() const { return screenVertexFormat_; }
  uint32_t LocalVertexFormat() const { return localVertexFormat_; }
  int32_t SurfaceFormat() const { return surfaceFormat_; }
  int32_t MultiStage() const { return multiStage_; }
  int32_t SpriteCapacity() const { return spriteCapacity_; }
  int32_t SpriteCount() const { return spriteCount_; }
  int32_t KitCapacity() const { return kitCapacity_; }
  int32_t KitCount() const { return kitCount_; }
  int32_t DirtyCount() const { return dirtyCount_; }
  const BitSet* SpriteBitmap() const { return spriteBitmap_; }
  const BitSet* KitBitmap() const { return kitBitmap_; }
  const ViewportDesc& Viewport() const { return viewport_; }
  const Projection* Lens() const { return projection_; }
  const Camera* LayerCamera() const { return camera_; }
  CursorDesc* CursorRecord() { return cursor_; }
  VideoRequest* VideoRecord() { return video_; }

private:
  // Takes a slot of a pool's bitmap: the lowest clear bit below capacity.
  static int32_t FindFreeSlot(const BitSet* bitmap, int32_t capacity);
  // Keeps the dirty list being filled within its size: drops the slots
  // that hold no sprite and every older copy of a slot queued again.
  void CompactDirtyList();
  template <class T>
  T* NewArray(int32_t count);
  void FreeArray(void* p);
  void ForgetKitLinks(const Kit* kit);

  // Constructed first and destroyed last: every object of the display
  // layer comes from it.
  MemoryBlock block_;
  MultiApiGraphic* renderer_ = nullptr;
  uint32_t screenVertexFormat_ = 0;
  uint32_t localVertexFormat_ = 0;
  uint32_t defaultColourShading_ = 17;
  uint32_t defaultAlphaShading_ = 17;
  int32_t defaultBlending_ = 4;
  int32_t spriteCapacity_ = 0;
  int32_t spriteCount_ = 0;
  BitSet* spriteBitmap_ = nullptr;
  DisplayObject** sprites_ = nullptr;
  int32_t dirtyCount_ = 0;
  int32_t* dirtyListA_ = nullptr;
  int32_t* dirtyListB_ = nullptr;
  int32_t** currentDirty_ = &dirtyListA_;
  int32_t** otherDirty_ = &dirtyListB_;
  CursorDesc* cursor_ = nullptr;
  // What the cursor draws with after its material's kit was deleted.
  MaterialDesc* cursorBlank_ = nullptr;
  VideoRequest* video_ = nullptr;
  char* videoName_ = nullptr;
  int32_t surfaceFormat_ = 32;
  int32_t multiStage_ = 1;
  int32_t kitCapacity_ = 0;
  int32_t kitCount_ = 0;
  BitSet* kitBitmap_ = nullptr;
  Kit** kits_ = nullptr;
  Projection* projection_ = nullptr;
  Camera* camera_ = nullptr;
  ViewportDesc viewport_;
  int32_t* cullWord_ = nullptr;
  int32_t* clippingWord_ = nullptr;
  GraphicCommand* head_ = nullptr;
};
