#pragma once
// The script natives of the menu engine: loading kits, finding their
// materials, meshes and textures, creating 2D sprites and setting their
// properties, measuring text, texture requests, the video in a texture, the
// cursor material and the engine's default render modes.
//
// Scripts hold the engine's objects (kits, materials, mesh instances,
// texture records, sprites) as 32-bit handles of the shared registry. The
// holder remembers what kind each handle names and which pool slot keeps the
// object (or the kit that owns it) alive; a handle whose object has left its
// pool, or that names another kind, resolves to nothing: the native logs a
// line and gives its neutral result (0, 0.0 or "").
#include <cstdint>
#include <unordered_map>

class Kit;
class MenuEngine;
class ScriptVM;

class MenuEngineNatives {
public:
  enum class Kind : uint8_t { Kit, Material, Mesh, Texture, Sprite, DisplayList };

  MenuEngineNatives() = default;
  // Releases every handle it gave out.
  ~MenuEngineNatives();
  MenuEngineNatives(const MenuEngineNatives&) = delete;
  MenuEngineNatives& operator=(const MenuEngineNatives&) = delete;

  // Clears the engine word and binds the natives the program declares to
  // this holder. The engine is set afterwards with SetEngine.
  void Register(ScriptVM& program);
  void SetEngine(MenuEngine* engine) { engine_ = engine; }
  // The graph and 3D sprite natives (Register binds them too).
  void RegisterSpriteNatives(ScriptVM& program);
  MenuEngine* Engine() const { return engine_; }

  // The handle that names object (the same one every time while it lives);
  // 0 for null. owner is the kit whose pool slot keeps the object alive (the
  // kit itself for a kit, null for a sprite); for a display list it is the
  // viewport sprite the list was read from, and the handle lives as long as
  // that sprite.
  uint32_t HandleFor(void* object, Kind kind, const void* owner);
  // The live object a handle of that kind names, or null with a log line
  // naming the native.
  void* Resolve(uint32_t handle, Kind kind, const char* native);
  // Releases the handles of a kit and of everything it owns.
  void ForgetKit(const Kit* kit);
  // Binds the viewport natives (Register binds them too).
  void RegisterViewportNatives(ScriptVM& program);
  int32_t LiveHandles() const { return static_cast<int32_t>(entries_.size()); }

private:
  struct Entry {
    void* object;
    Kind kind;
    const void* owner;
    int32_t slot;  // the sprite's or the owning kit's or viewport's pool slot
  };
  bool Alive(const Entry& e) const;
  void Drop(uint32_t handle);

  MenuEngine* engine_ = nullptr;
  std::unordered_map<uint32_t, Entry> entries_;
  std::unordered_map<const void*, uint32_t> byObject_;
};

// Makes the holder, binds the natives program declares and points the
// holder at engine. The caller owns the holder and deletes it before the
// engine.
MenuEngineNatives* CreateMenuEngineNatives(MenuEngine& engine, ScriptVM& program);
