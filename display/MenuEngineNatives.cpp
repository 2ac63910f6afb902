/*
 * Backs the script handles: each handle maps to an Entry of object, kind, owner and slot, and each
 * object maps back to its handle, with Drop keeping both maps in step. A handle is live only while
 * the recorded pool slot still holds the recorded sprite, viewport or owning kit, which Alive
 * checks through the engine, so no deleted object is dereferenced. HandleFor reuses a live handle
 * for the same object, Resolve drops a dead one when it is used, and ForgetKit drops a kit's
 * handles at once.
 */
#include "display/MenuEngineNatives.h"

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "display/DisplayObject.h"
#include "display/Kit.h"
#include "display/MenuEngine.h"

namespace {

const char* KindName(MenuEngineNatives::Kind kind) {
  switch (kind) {
    case MenuEngineNatives::Kind::Kit: return "kit";
    case MenuEngineNatives::Kind::Material: return "material";
    case MenuEngineNatives::Kind::Mesh: return "mesh";
    case MenuEngineNatives::Kind::Texture: return "texture";
    case MenuEngineNatives::Kind::Sprite: return "sprite";
    case MenuEngineNatives::Kind::DisplayList: return "display list";
  }
  return "object";
}

HandleKind RegistryKind(MenuEngineNatives::Kind kind) {
  return kind == MenuEngineNatives::Kind::Sprite ? HandleKind::Sprite : HandleKind::Other;
}

}  // namespace

MenuEngineNatives::~MenuEngineNatives() {
  for (const auto& [handle, entry] : entries_) Handles().Release(handle);
}

bool MenuEngineNatives::Alive(const Entry& e) const {
  // With no engine set, every handle counts as dead.
  if (engine_ == nullptr) return false;
  // Only the pool slots are read: a deleted object is never touched.
  if (e.kind == Kind::Sprite) return engine_->SpriteAt(e.slot) == e.object;
  if (e.kind == Kind::DisplayList) return engine_->SpriteAt(e.slot) == e.owner;
  // Kit, material, mesh and texture entries live while the owner's kit slot still holds that
  // owner.
  return engine_->KitAt(e.slot) == e.owner;
}

void MenuEngineNatives::Drop(uint32_t handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  auto byIt = byObject_.find(it->second.object);
  // The reverse entry is erased only if it still maps to this handle.
  if (byIt != byObject_.end() && byIt->second == handle) byObject_.erase(byIt);
  entries_.erase(it);
  Handles().Release(handle);
}

uint32_t MenuEngineNatives::HandleFor(void* object, Kind kind, const void* owner) {
  if (object == nullptr) return 0;
  Entry entry{object, kind, owner, -1};
  // The slot is read now, while the object is known to exist, so Alive never has to touch the
  // object later.
  if (kind == Kind::Sprite)
    entry.slot = static_cast<DisplayObject*>(object)->Slot();
  else if (kind == Kind::DisplayList)
    entry.slot = owner != nullptr ? static_cast<const DisplayObject*>(owner)->Slot() : -1;
  else if (owner != nullptr)
    entry.slot = static_cast<const Kit*>(owner)->Slot();
  auto found = byObject_.find(object);
  if (found != byObject_.end()) {
    const Entry& old = entries_[found->second];
    // Asking again for a material whose kit still sits in the same slot returns the existing
    // handle; if that slot now holds another kit, the old entry is dead and is dropped.
    if (old.kind == kind && old.owner == entry.owner && old.slot == entry.slot && Alive(old))
      return found->second;
    // A list shown by several viewports keeps the handle of the first one
    // while that viewport lives.
    if (kind == Kind::DisplayList && old.kind == kind && Alive(old)) return found->second;
    // A dead or differently described entry is released before the object gets a fresh handle.
    Drop(found->second);
  }
  uint32_t handle = Handles().Register(object, RegistryKind(kind));
  entries_[handle] = entry;
  byObject_[object] = handle;
  return handle;
}

void* MenuEngineNatives::Resolve(uint32_t handle, Kind kind, const char* native) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.kind != kind) {
    Log("MenuEngine: %s: %u is not a %s\n", native, handle, KindName(kind));
    return nullptr;
  }
  if (!Alive(it->second)) {
    Log("MenuEngine: %s: the %s %u no longer exists\n", native, KindName(kind), handle);
    Drop(handle);
    return nullptr;
  }
  return it->second.object;
}

void MenuEngineNatives::ForgetKit(const Kit* kit) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    uint32_t handle = it->first;
    // The iterator moves on before Drop erases the current entry, which would otherwise invalidate
    // it.
    ++it;
    if (entries_[handle].owner == kit) Drop(handle);
  }
}

MenuEngineNatives* CreateMenuEngineNatives(MenuEngine& engine, ScriptVM& program) {
  auto* natives = new MenuEngineNatives();
  natives->Register(program);
  // SetEngine comes after Register because Register clears the engine word.
  natives->SetEngine(&engine);
  return natives;
}
