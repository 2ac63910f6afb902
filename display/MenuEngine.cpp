/*
 * Implements the menu engine: every record, pool, dirty list and the head chain is carved from the
 * one managed memory block, and placement-built records are destroyed back into it. Before Init
 * every pointer is null, and the methods that need a pool or record return early or refuse; the
 * destructor frees only what exists. Sprites and kits live in fixed slot arrays mirrored by
 * bitmaps, and each Store/Delete pair keeps array entry, bitmap bit and count in step. Slots
 * queued through QueueDirty go into one of two lists that Update swaps every frame, and a kit's
 * deletion first detaches sprites, cursor and video from it.
 */
#include "display/MenuEngine.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/Log.h"
#include "core/Stopwatch.h"
#include "display/DisplayAlloc.h"
#include "display/DisplayObject.h"
#include "display/Kit.h"
#include "display/Material.h"
#include "render/MaterialDesc.h"
#include "render/MultiApiGraphic.h"

namespace {

// Takes raw bytes from the block and value-initialises a T in them; null, with nothing
// constructed, when the block is exhausted.
template <class T>
T* NewRecord(MemoryBlock& block) {
  void* memory = block.Alloc(sizeof(T));
  return memory ? new (memory) T() : nullptr;
}

// The set is placed in the block and is also handed the block and its bit count; Init tests both
// the pointer and Words() before any use.
BitSet* NewBitSet(MemoryBlock& block, int32_t bits) {
  void* memory = block.Alloc(sizeof(BitSet));
  return memory ? new (memory) BitSet(&block, bits) : nullptr;
}

// Counterpart of NewRecord: runs the destructor explicitly before giving the bytes back, and
// ignores null so a partly initialised engine can still be torn down.
template <class T>
void DeleteRecord(MemoryBlock& block, T* record) {
  if (!record) return;
  record->~T();
  block.Free(record);
}

}  // namespace

// Zero-filled array from the block; the zero fill is what makes every sprite and kit slot start
// empty. The size is computed in size_t, so with 8-byte pointers 131072 sprite slots ask for
// 1048576 bytes without int overflow.
template <class T>
T* MenuEngine::NewArray(int32_t count) {
  const size_t bytes = sizeof(T) * static_cast<size_t>(count);
  void* memory = block_.Alloc(bytes);
  if (memory) std::memset(memory, 0, bytes);
  return static_cast<T*>(memory);
}

void MenuEngine::FreeArray(void* p) {
  if (p) block_.Free(p);
}

MenuEngine::MenuEngine() : block_(MEMBLOCK_MANAGED, kBlockSize, kBlockName) {}

// Each helper ignores null, so this also works after a failed or skipped Init and frees only what
// was allocated.
MenuEngine::~MenuEngine() {
  DeleteRecord(block_, cursor_);
  DeleteRecord(block_, cursorBlank_);
  FreeArray(videoName_);
  DeleteRecord(block_, video_);
  // Sprites still in the pool are deleted without releasing their device
  // data: the device goes away with the renderer.
  if (sprites_) {
    for (int32_t i = 0; i < spriteCapacity_; ++i) {
      delete sprites_[i];
      sprites_[i] = nullptr;
    }
  }
  FreeArray(sprites_);
  DeleteRecord(block_, spriteBitmap_);
  FreeArray(dirtyListA_);
  FreeArray(dirtyListB_);
  if (kits_) {
    for (int32_t i = 0; i < kitCapacity_; ++i) {
      delete kits_[i];
      kits_[i] = nullptr;
    }
  }
  FreeArray(kits_);
  DeleteRecord(block_, kitBitmap_);
  FreeArray(cullWord_);
  FreeArray(clippingWord_);
  DeleteRecord(block_, camera_);
  DeleteRecord(block_, projection_);
  FreeArray(head_);
}

bool MenuEngine::Init(MultiApiGraphic* renderer, const ViewportDesc& viewport,
                      int32_t kitCapacity, int32_t spriteCapacity, int32_t surfaceFormat,
                      float nearPlane, float farPlane, int32_t multiStage) {
  // Any of these being set means an earlier Init already got at least as far as the pools.
  if (head_ || sprites_ || kits_) {
    Log("MenuEngine::Init : already initialised\n");
    return false;
  }
  // Capacities must be positive: the bitmaps, arrays and FindFreeSlot's range are all sized from
  // them.
  if (!renderer || kitCapacity <= 0 || spriteCapacity <= 0) {
    Log("MenuEngine::Init : no renderer or empty pools (%d kits, %d sprites)\n", kitCapacity,
        spriteCapacity);
    return false;
  }
  renderer_ = renderer;
  // The two formats differ only in the first flag passed; sprites read them through
  // ScreenVertexFormat and LocalVertexFormat.
  screenVertexFormat_ = renderer->GetVertexFormat(true, false, true, false, 1);
  localVertexFormat_ = renderer->GetVertexFormat(false, false, true, false, 1);

  video_ = NewRecord<VideoRequest>(block_);
  videoName_ = NewArray<char>(kVideoNameSize);
  if (!video_ || !videoName_) return false;
  // The request points at the engine's own name buffer for its whole life; OpenVideo only copies
  // names into that buffer.
  video_->fileName = videoName_;
  surfaceFormat_ = surfaceFormat;
  multiStage_ = multiStage;

  kitCapacity_ = kitCapacity;
  kitBitmap_ = NewBitSet(block_, kitCapacity);
  kits_ = NewArray<Kit*>(kitCapacity);
  spriteCapacity_ = spriteCapacity;
  spriteBitmap_ = NewBitSet(block_, spriteCapacity);
  sprites_ = NewArray<DisplayObject*>(spriteCapacity);
  dirtyListA_ = NewArray<int32_t>(spriteCapacity);
  dirtyListB_ = NewArray<int32_t>(spriteCapacity);
  // On this failure whatever was allocated so far stays in its member for the destructor to free.
  if (!kitBitmap_ || !kitBitmap_->Words() || !kits_ || !spriteBitmap_ ||
      !spriteBitmap_->Words() || !sprites_ || !dirtyListA_ ||
      !dirtyListB_) {
    Log("MenuEngine::Init : the pools do not fit in %s\n", block_.Name());
    return false;
  }

  viewport_ = viewport;

  cursor_ = NewRecord<CursorDesc>(block_);
  cursorBlank_ = NewRecord<MaterialDesc>(block_);
  cullWord_ = NewArray<int32_t>(1);
  clippingWord_ = NewArray<int32_t>(1);
  projection_ = NewRecord<Projection>(block_);
  camera_ = NewRecord<Camera>(block_);
  head_ = NewArray<GraphicCommand>(kHeadChainLength);
  // The renderer reads these words through the chain's data pointers each time the chain runs, so
  // they live in the block rather than in locals.
  if (!cursor_ || !cursorBlank_ || !cullWord_ || !clippingWord_ || !projection_ || !camera_ || !head_) return false;
  *cullWord_ = 4;
  *clippingWord_ = 64;

  // For a 640 by 480 viewport the aspect passed to the lens is 640 / 480 = 1.333.
  const float w = static_cast<float>(viewport_.width);
  const float h = static_cast<float>(viewport_.height);
  projection_->Set(48.0f, w / h, nearPlane, farPlane);

  // The eye sits over the viewport's centre at distance (w / 2) / tan(kHalfFov): for w = 640,
  // tan(0.41888) is about 0.445, so the eye is at (320, h / 2, -718.8) looking at (320, h / 2, 0).
  camera_->eye = Vector3(w / 2.0f, h / 2.0f, -(w / 2.0f) / std::tan(kHalfFov));
  camera_->target = Vector3(w / 2.0f, h / 2.0f, 0.0f);
  camera_->up = Vector3(0.0f, 1.0f, 0.0f);
  camera_->BuildViewMatrix();
  // The view matrix is built before SetCamera hands the camera to the lens.
  projection_->SetCamera(*camera_);

  // This table fixes the chain's order; each command carries a pointer into the engine's own
  // members, not a copy of them.
  const struct {
    int32_t op;
    void* data;
  } records[kHeadChainLength] = {
      {GC_SetViewport, &viewport_},
      {GC_SetCullMode, cullWord_},
      {GC_SetClipping, clippingWord_},
      {GC_SetViewMatrix, &projection_->view},
      {GC_SetProjectionMatrix, &projection_->projection},
      {GC_SortTransparentOff, nullptr},
  };
  // Each command links to the next one in the array; the last gets a null link, which ends the
  // chain.
  for (int i = 0; i < kHeadChainLength; ++i)
    head_[i] = GraphicCommand{records[i].op, records[i].data,
                              i + 1 < kHeadChainLength ? &head_[i + 1] : nullptr};
  return true;
}

// Every kit animates against the same clock reading, taken once per frame before the rebuilds.
void MenuEngine::Update() {
  if (kitCount_ != 0 && kits_) {
    const float t = SecondsNow();
    for (int32_t i = 0; i < kitCapacity_; ++i)
      if (kits_[i]) kits_[i]->Animate(t);
  }
  // After the swap, the list filled since the last update is reached through otherDirty_ and read
  // below, and the other list becomes the one QueueDirty fills.
  int32_t** filled = currentDirty_;
  currentDirty_ = otherDirty_;
  otherDirty_ = filled;
  // The count is taken before the rebuilds so that the list now being
  // filled starts empty whatever a rebuild does.
  const int32_t count = dirtyCount_;
  dirtyCount_ = 0;
  const int32_t* list = *otherDirty_;
  if (!list || !sprites_) return;
  // Walked from the end so the newest entry rebuilds first; a slot emptied by DeleteSprite since
  // it was queued holds null and is skipped.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t slot = list[i];
    if (slot >= 0 && slot < spriteCapacity_ && sprites_[slot]) sprites_[slot]->Rebuild();
  }
}

// Lowest clear bit below capacity: with capacity 40, words[0] = 0xFFFFFFFF and words[1] = 0x3,
// word 1 bit 2 gives slot 34; if words[1] were 0xFF the first clear bit would be slot 40, not
// below 40, so -1.
int32_t MenuEngine::FindFreeSlot(const BitSet* bitmap, int32_t capacity) {
  if (!bitmap || !bitmap->Words()) return -1;
  const uint32_t* words = bitmap->Words();
  for (int32_t w = 0; w * 32 < capacity; ++w) {
    // A word with all 32 bits set is passed over in one test.
    if (words[w] == 0xFFFFFFFFu) continue;
    for (int32_t b = 0; b < 32; ++b) {
      if ((words[w] >> b & 1u) != 0) continue;
      const int32_t slot = w * 32 + b;
      return slot < capacity ? slot : -1;
    }
  }
  return -1;
}

int32_t MenuEngine::FindFreeSpriteSlot() const { return FindFreeSlot(spriteBitmap_, spriteCapacity_); }

int32_t MenuEngine::FindFreeKitSlot() const { return FindFreeSlot(kitBitmap_, kitCapacity_); }

// On refusal the sprite is deleted here, so callers may use only the returned pointer. The slot
// entry, bit and count are all set before the creation chain is sent.
DisplayObject* MenuEngine::StoreSprite(DisplayObject* sprite, bool sendCreation) {
  if (!sprite) return nullptr;
  const int32_t slot = sprite->Slot();
  if (!sprites_ || slot < 0 || slot >= spriteCapacity_ || sprites_[slot]) {
    Log("MenuEngine : sprite slot %d is not free\n", slot);
    delete sprite;
    return nullptr;
  }
  sprites_[slot] = sprite;
  spriteBitmap_->Set(slot);
  ++spriteCount_;
  if (sendCreation) renderer_->Command(GC_Call, sprite->CreationChain());
  return sprite;
}

void MenuEngine::DeleteSprite(DisplayObject* sprite) {
  if (!sprite) return;
  const int32_t slot = sprite->Slot();
  if (!sprites_ || slot < 0 || slot >= spriteCapacity_ || sprites_[slot] != sprite) {
    Log("MenuEngine::DeleteSprite : the sprite is not in slot %d\n", slot);
    return;
  }
  sprite->ReleaseDeviceData();
  spriteBitmap_->Clear(slot);
  --spriteCount_;
  delete sprite;
  // The slot entry is nulled, so a queued dirty entry for this slot is skipped by Update instead
  // of reaching the deleted sprite.
  sprites_[slot] = nullptr;
}

DisplayObject* MenuEngine::SpriteAt(int32_t slot) const {
  return sprites_ && slot >= 0 && slot < spriteCapacity_ ? sprites_[slot] : nullptr;
}

int32_t MenuEngine::QueueDirty(int32_t slot) {
  int32_t* list = *currentDirty_;
  // Before Init made the lists nothing is queued and the count comes back unchanged.
  if (!list) return dirtyCount_;
  // A full list (count equal to capacity) is compacted before the append.
  if (dirtyCount_ >= spriteCapacity_) {
    CompactDirtyList();
    // Still full: every slot is queued once already, this one too.
    if (dirtyCount_ >= spriteCapacity_) return dirtyCount_;
  }
  list[dirtyCount_++] = slot;
  return dirtyCount_;
}

// Example: list [3, 5, 3, 7] with capacity 4 is walked 7, 3, 5 (the older 3 is already seen),
// giving kept [7, 3, 5], written back as [5, 3, 7] with count 3.
void MenuEngine::CompactDirtyList() {
  int32_t* list = *currentDirty_;
  std::vector<bool> seen(static_cast<size_t>(spriteCapacity_), false);
  std::vector<int32_t> kept;
  // Newest first, as the update walks them: a slot's newest copy stays.
  for (int32_t i = dirtyCount_ - 1; i >= 0; --i) {
    const int32_t slot = list[i];
    if (slot < 0 || slot >= spriteCapacity_ || !sprites_[slot] || seen[slot]) continue;
    seen[slot] = true;
    kept.push_back(slot);
  }
  dirtyCount_ = static_cast<int32_t>(kept.size());
  // Writing kept back reversed restores oldest-to-newest order, so Update meets the slots in the
  // same newest-first sequence as before compaction.
  for (int32_t i = 0; i < dirtyCount_; ++i) list[i] = kept[dirtyCount_ - 1 - i];
}

Kit* MenuEngine::StoreKit(Kit* kit, const char* fileName) {
  if (!kit) return nullptr;
  const int32_t slot = kit->Slot();
  if (!kits_ || slot < 0 || slot >= kitCapacity_ || kits_[slot]) {
    Log("MenuEngine : kit slot %d is not free\n", slot);
    delete kit;
    return nullptr;
  }
  kits_[slot] = kit;
  // The kit sits in its slot while its file loads, so KitAt already finds it; the bit and count
  // follow only afterwards.
  kit->Load(fileName ? fileName : "");
  kitBitmap_->Set(slot);
  ++kitCount_;
  return kit;
}

void MenuEngine::DeleteKit(Kit* kit) {
  if (!kit) return;
  const int32_t slot = kit->Slot();
  if (!kits_ || slot < 0 || slot >= kitCapacity_ || kits_[slot] != kit) {
    Log("MenuEngine::DeleteKit : the kit is not in slot %d\n", slot);
    return;
  }
  // Links are cut while the kit still exists, because ForgetKitLinks asks the kit which records it
  // holds.
  ForgetKitLinks(kit);
  delete kit;
  kits_[slot] = nullptr;
  kitBitmap_->Clear(slot);
  --kitCount_;
}

void MenuEngine::ForgetKitLinks(const Kit* kit) {
  // Sprites that show the kit's materials or meshes let go of them.
  if (sprites_) {
    for (int32_t i = 0; i < spriteCapacity_; ++i)
      if (sprites_[i]) sprites_[i]->ForgetKit(kit);
  }
  // The renderer keeps a copy of the cursor's record, which names the kit's
  // texture: the cursor goes back to the blank record it started with.
  if (cursor_ && cursor_->material && kit->HoldsRecord(cursor_->material)) {
    *cursorBlank_ = MaterialDesc();
    cursor_->material = cursorBlank_;
    if (renderer_) renderer_->Command(GC_SetCursorMaterial, cursor_);
  }
  // A video playing into one of the kit's textures stops.
  if (video_ && video_->texture && kit->HoldsRecord(video_->texture)) CloseVideo();
}

Kit* MenuEngine::KitAt(int32_t slot) const {
  return kits_ && slot >= 0 && slot < kitCapacity_ ? kits_[slot] : nullptr;
}

void MenuEngine::SetMouseMaterial(Material* material) {
  MaterialDesc* record = material ? material->RenderRecord() : nullptr;
  if (!cursor_ || !record) {
    Log("MenuEngine::SetMouseMaterial : no material\n");
    return;
  }
  // The record is the material's own, so the flags written below change it for every user of that
  // record, not just the cursor.
  cursor_->material = record;
  record->stages[0].colourFlags = kStageSelectTexture;
  record->stages[0].alphaFlags = kStageSelectTexture;
  renderer_->Command(GC_SetCursorMaterial, cursor_);
}

void MenuEngine::SetMousePosition(int32_t x, int32_t y) {
  // cursor_ exists only once Init has set renderer_, so renderer_ needs no separate test here; the
  // same holds for video_ below.
  if (!cursor_) return;
  cursor_->x = x;
  cursor_->y = y;
  renderer_->Command(GC_SetCursorPosition, cursor_);
}

void MenuEngine::ShowSystemCursor() {
  if (renderer_) renderer_->Command(GC_ShowCursor);
}

int32_t MenuEngine::OpenVideo(TextureDesc* texture, const char* fileName) {
  if (!video_) return 0;
  const char* name = fileName ? fileName : "";
  // The length must leave room for the terminator strcpy writes: a 1023-character name fills all
  // 1024 bytes, a 1024-character one is refused.
  if (std::strlen(name) >= static_cast<size_t>(kVideoNameSize)) {
    Log("MenuEngine::OpenVideo : file name longer than %d characters\n", kVideoNameSize - 1);
    return 0;
  }
  video_->position = 0.0;
  video_->texture = texture;
  // video_->fileName already points at this buffer, so the copied name is what the renderer reads
  // from the request.
  std::strcpy(videoName_, name);
  renderer_->Command(GC_OpenVideo, video_);
  return 0;
}

int32_t MenuEngine::CloseVideo() {
  if (!video_) return 0;
  renderer_->Command(GC_CloseVideo);
  video_->position = 0.0;
  video_->texture = nullptr;
  return 0;
}

void MenuEngine::PlayVideo() {
  if (renderer_) renderer_->Command(GC_PlayVideo);
}

void MenuEngine::StopVideo() {
  if (renderer_) renderer_->Command(GC_StopVideo);
}

// Before Init the video counts as ended; otherwise video_->ended is read back after the renderer
// has handled the request.
int32_t MenuEngine::IsVideoEnded() {
  if (!video_) return 1;
  renderer_->Command(GC_IsVideoEnded, video_);
  return video_->ended;
}
