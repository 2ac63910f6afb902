#pragma once
// A texture of a scene: one file name per frame, kept as the full path and
// as the short name (the part after the scene's texture directory, or the
// whole path when the name was given unchanged).
#include <cstdint>

class MemoryBlock;

struct SceneTexture {
  MemoryBlock* block;
  int32_t frameCount = 0;
  // Pointers into fullPaths (just after the texture directory, or equal).
  const char** shortNames = nullptr;
  char** fullPaths = nullptr;
  char* name = nullptr;
  // Carried along, read by nothing: AddTexture's second argument, or the
  // word of the texture this one was copied from.
  int32_t tag = 0;
  // Becomes a cube texture where the renderer supports them.
  int32_t flag = 0;

  explicit SceneTexture(MemoryBlock* owner) : block(owner) {}
  ~SceneTexture();
  SceneTexture(const SceneTexture&) = delete;
  SceneTexture& operator=(const SceneTexture&) = delete;

  // Sets the name only when the texture has none.
  bool SetName(const char* text);
  // Allocates both tables for count frames (dropping the old frames).
  bool SetFrameCount(int32_t count);
  // Frame i becomes text, used unchanged. A frame already set stays.
  bool SetFrame(int32_t i, const char* text);
  // Frame i becomes directory + text; its short name is text. A frame
  // already set stays.
  bool SetFrame(int32_t i, const char* directory, const char* text);
  // The short and full names of frame i; null outside the frames. A texture
  // whose frame 0 was never set answers "Null.tga" there (set on first
  // access).
  const char* FrameName(int32_t i);
  const char* FramePath(int32_t i);
  void SetFlag(int32_t value) { flag = value; }
  // Frames, flag and tag of another texture (the name is left alone).
  bool CopyFrames(const SceneTexture& source);

private:
  void FreeFrames();
  bool EnsureFrameZero();
};
