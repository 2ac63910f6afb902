/*
 * Keeps a texture's per-frame file names as owned full paths, plus short-name pointers into those
 * same strings; both tables are sized by frameCount. SetFrameCount resets the tables, SetFrame
 * fills an empty slot once, and the name readers give frame 0 a default name on demand. CopyFrames
 * rebuilds the tables and recomputes each short name from its offset into the new full path.
 */
#include "scene/SceneTexture.h"

#include <cstring>

#include "scene/SceneAlloc.h"

SceneTexture::~SceneTexture() {
  FreeFrames();
  SceneFree(block, name);
}

void SceneTexture::FreeFrames() {
  for (int32_t i = 0; i < frameCount; ++i)
    if (fullPaths) SceneFree(block, fullPaths[i]);
  SceneFree(block, fullPaths);
  SceneFree(block, shortNames);
  fullPaths = nullptr;
  shortNames = nullptr;
  frameCount = 0;
}

bool SceneTexture::SetName(const char* text) {
  if (name) return true;
  name = SceneCopyText(block, text);
  // A null text leaves the name null and still succeeds.
  return name || !text;
}

bool SceneTexture::SetFrameCount(int32_t count) {
  FreeFrames();
  // A zero or negative count leaves no frames and still reports success.
  if (count <= 0) return true;
  fullPaths = static_cast<char**>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(char*)));
  shortNames = static_cast<const char**>(
      SceneAllocArray(block, static_cast<size_t>(count), sizeof(char*)));
  if (!fullPaths || !shortNames) {
    SceneFree(block, fullPaths);
    SceneFree(block, shortNames);
    fullPaths = nullptr;
    shortNames = nullptr;
    return false;
  }
  frameCount = count;
  return true;
}

bool SceneTexture::SetFrame(int32_t i, const char* text) {
  if (i < 0 || i >= frameCount || !text) return false;
  if (fullPaths[i]) return true;
  fullPaths[i] = SceneCopyText(block, text);
  // Without a directory, the short name is the whole string.
  shortNames[i] = fullPaths[i];
  return fullPaths[i] != nullptr;
}

bool SceneTexture::SetFrame(int32_t i, const char* directory, const char* text) {
  if (i < 0 || i >= frameCount || !text) return false;
  if (fullPaths[i]) return true;
  // A null directory counts as empty, so the full path equals text.
  if (!directory) directory = "";
  const size_t dirLength = std::strlen(directory);
  const size_t textLength = std::strlen(text);
  char* full = static_cast<char*>(SceneAlloc(block, dirLength + textLength + 1));
  if (!full) return false;
  std::memcpy(full, directory, dirLength);
  std::memcpy(full + dirLength, text, textLength + 1);
  fullPaths[i] = full;
  // Directory "tex/" and text "a.tga" give the full path "tex/a.tga", with the short name starting
  // at offset 4, at "a.tga".
  shortNames[i] = full + dirLength;
  return true;
}

bool SceneTexture::EnsureFrameZero() {
  if (frameCount == 0 && !SetFrameCount(1)) return false;
  if (!fullPaths[0]) return SetFrame(0, "Null.tga");
  return true;
}

const char* SceneTexture::FrameName(int32_t i) {
  // Only index 0 triggers the default. If setting it fails, the answer is null.
  if (i == 0 && !EnsureFrameZero()) return nullptr;
  return i >= 0 && i < frameCount ? shortNames[i] : nullptr;
}

const char* SceneTexture::FramePath(int32_t i) {
  if (i == 0 && !EnsureFrameZero()) return nullptr;
  return i >= 0 && i < frameCount ? fullPaths[i] : nullptr;
}

bool SceneTexture::CopyFrames(const SceneTexture& source) {
  if (!SetFrameCount(source.frameCount)) return false;
  for (int32_t i = 0; i < frameCount; ++i) {
    const char* full = source.fullPaths[i];
    if (!full) continue;
    // The short name's offset into the source path is reapplied to the copy, so the new short name
    // points inside the new string.
    const size_t offset = static_cast<size_t>(source.shortNames[i] - full);
    fullPaths[i] = SceneCopyText(block, full);
    if (!fullPaths[i]) return false;
    shortNames[i] = fullPaths[i] + offset;
  }
  flag = source.flag;
  tag = source.tag;
  return true;
}
