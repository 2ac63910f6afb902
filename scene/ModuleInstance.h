#pragma once
// A module of a level as drawables: its elements (one per frame and item,
// frame-major), its matrices (a matrix module) and a draw block of eight
// records:
//
//   0 {GC_PushMatrix, current matrix} for a matrix module, else a no-op
//   1 no-op
//   2 {GC_ApplyWorldMatrix} for a matrix module, else a no-op
//   3 {GC_SetLights, the module's light selection}
//   4 {GC_Call, the current frame's draw chain}
//   5 no-op
//   6 {GC_PopMatrix} for a matrix module, else a no-op
//   7 no-op, whose next leads to the next module's record 0
//
// Records 3 and 4 are no-ops when the module has no elements. Playing a
// frame points record 0 at another matrix, or record 4 at another frame.
#include <cstdint>

#include "render/GraphicCommand.h"
#include "render/LightSet.h"

class MemoryBlock;
class MaterialSet;
class MultiApiGraphic;
class RenderElement;
struct Matrix4;
struct SceneModule;
struct SceneObjectOptions;

class ModuleInstance {
public:
  static constexpr int32_t kDrawBlockSize = 8;
  // Modules whose vertices over all frames number fewer than this may share
  // one device buffer.
  static constexpr int32_t kBatchVertexLimit = 65536;

  explicit ModuleInstance(MemoryBlock* block);
  ~ModuleInstance();
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;

  // Builds the elements of module (whose level plays framesPerSecond) with
  // the materials of materials and the lights of lights. False when memory
  // runs out (the module then has no elements).
  bool Build(MultiApiGraphic* renderer, SceneModule* module, float framesPerSecond,
             MaterialSet* materials, LightSet* lights, const SceneObjectOptions& options,
             bool hardware);

  // Shows the frame of time (seconds): k = time x frames per second,
  // truncated; matrix k modulo the matrix count, or frame k modulo the
  // frames of elements.
  void PlayFrame(float time);
  // The frame shown at time among count frames of rate framesPerSecond
  // (0 without frames; negative and huge times wrap like the others).
  static int32_t FrameIndex(float time, float framesPerSecond, int32_t count);

  GraphicCommand* DrawBlock() { return draw_; }
  GraphicCommand* UploadHead() { return &uploadHead_; }
  GraphicCommand* ReleaseHead() { return &releaseHead_; }
  LightSelection& Lights() { return lights_; }
  SceneModule* Source() const { return source_; }
  bool IsMatrixModule() const { return matrices_ != nullptr; }
  int32_t ItemCount() const { return itemCount_; }
  // Frames of elements: the frames of a frame module, 1 or 0 otherwise.
  int32_t ElementFrames() const { return elementFrames_; }
  int32_t ElementCount() const { return elementCount_; }
  RenderElement* Element(int32_t frame, int32_t item) const;
  int32_t MatrixCount() const { return matrixCount_; }
  float FramesPerSecond() const { return framesPerSecond_; }
  float SecondsPerFrame() const { return secondsPerFrame_; }
  // True when every element with vertices has a device buffer.
  bool AllOnDevice() const;
  // The scene's copy of the vertices is gone.
  void ForgetVertices();

private:
  void Free();

  MemoryBlock* block_;
  SceneModule* source_ = nullptr;
  RenderElement* elements_ = nullptr;
  int32_t elementCount_ = 0;
  int32_t itemCount_ = 0;
  int32_t elementFrames_ = 0;
  Matrix4* matrices_ = nullptr;
  int32_t matrixCount_ = 0;
  float framesPerSecond_ = 0.0f;
  float secondsPerFrame_ = 1.0f;
  LightSelection lights_;
  GraphicCommand draw_[kDrawBlockSize];
  GraphicCommand uploadHead_;
  GraphicCommand releaseHead_;
};
