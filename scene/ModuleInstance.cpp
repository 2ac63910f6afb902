/*
 * Builds a module's render elements as a frame-major grid, one row per frame and one element per
 * item in each row, plus an eight-record draw block. Upload and release chains run through the
 * whole grid, while draw chains are linked only within a row. At play time PlayFrame repoints only
 * record 0 (a matrix) or record 4 (a row), so Build must run first.
 */
#include "scene/ModuleInstance.h"

#include <cmath>

#include "render/MaterialDesc.h"
#include "scene/MaterialSet.h"
#include "scene/RenderElement.h"
#include "scene/SceneModule.h"
#include "scene/SceneObjectAlloc.h"
#include "scene/SceneObjectOptions.h"

ModuleInstance::ModuleInstance(MemoryBlock* block) : block_(block) {}

ModuleInstance::~ModuleInstance() { Free(); }

void ModuleInstance::Free() {
  SceneDeleteArray(block_, elements_, static_cast<size_t>(elementCount_));
  elements_ = nullptr;
  elementCount_ = 0;
}

RenderElement* ModuleInstance::Element(int32_t frame, int32_t item) const {
  if (frame < 0 || frame >= elementFrames_ || item < 0 || item >= itemCount_) return nullptr;
  // Example: with 3 items, frame 2 item 1 is element 2*3+1 = 7.
  return &elements_[static_cast<size_t>(frame) * static_cast<size_t>(itemCount_) + static_cast<size_t>(item)];
}

int32_t ModuleInstance::FrameIndex(float time, float framesPerSecond, int32_t count) {
  if (count <= 0) return 0;
  const float product = time * framesPerSecond;
  // A NaN or infinite product falls back to frame 0; the double math below keeps large finite
  // products from overflowing an int.
  if (!std::isfinite(product)) return 0;
  // Example: time 2.5 at 10 frames per second over 4 frames gives trunc 25, and 25 mod 4 = 1; time
  // -0.25 gives -2, fmod -2, plus 4 = 2.
  double index = std::fmod(std::trunc(static_cast<double>(product)), static_cast<double>(count));
  if (index < 0) index += count;
  return static_cast<int32_t>(index);
}

bool ModuleInstance::Build(MultiApiGraphic* renderer, SceneModule* module, float framesPerSecond,
                           MaterialSet* materials, LightSet* lights,
                           const SceneObjectOptions& options, bool hardware) {
  Free();
  source_ = module;
  framesPerSecond_ = framesPerSecond;
  // A zero rate keeps framesPerSecond_ at 0, so FrameIndex always gives frame 0, and
  // secondsPerFrame_ becomes 1.
  secondsPerFrame_ = framesPerSecond != 0.0f ? 1.0f / framesPerSecond : 1.0f;
  itemCount_ = module->itemCount;
  // The elements follow the frame tables (absent when they could not be
  // built): a row per frame of a frame module, one row for the others.
  int32_t frames = module->WordsPerItem();
  // The rows are capped at the frame tables actually built, and a module without items gets none.
  if (frames > module->frameTableCount) frames = module->frameTableCount;
  if (itemCount_ <= 0) frames = 0;
  elementFrames_ = frames;
  // Matrices are used only by a matrix module with at least one matrix; otherwise matrixCount_ is
  // 0 and PlayFrame picks element rows.
  matrices_ = module->kind == SceneModule::kMatrices && module->matrixCount > 0 ? module->matrices : nullptr;
  matrixCount_ = matrices_ ? module->matrixCount : 0;

  lights_.Clear();
  lights_.set = lights;
  for (int32_t i = 0; i < module->lightCount && i < SceneModule::kMaxLights; ++i) {
    const int32_t index = module->lights[i];
    // Only the first SceneModule::kMaxLights entries are read, and indices outside 0..kMaxLights-1
    // are dropped.
    if (index >= 0 && index < kMaxLights) lights_.on[index] = 1;
  }

  bool ok = true;
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(itemCount_ > 0 ? itemCount_ : 0);
  if (count > 0) {
    elements_ = SceneNewArray<RenderElement>(block_, count, block_);
    if (elements_) {
      elementCount_ = static_cast<int32_t>(count);
    } else {
      ok = false;
      // With no rows left, the loops below build nothing and records 3 and 4 stay no-ops.
      elementFrames_ = 0;
    }
  }

  // Batching: every item of one layout and fewer than 65536 vertices in the
  // whole module. Each element then receives what remains of the module's
  // vertices and indices from it on.
  int64_t vertexTotal = 0;
  int64_t indexTotal = 0;
  // Batching needs at least one element, and every item must share item 0's layout.
  bool batch = elementCount_ > 0;
  for (int32_t item = 1; batch && item < itemCount_; ++item)
    batch = module->itemLayouts[item] == module->itemLayouts[0];
  for (int32_t f = 0; f < elementFrames_; ++f) {
    const ModuleFrame& row = module->frames[f];
    for (int32_t item = 0; item < itemCount_; ++item) {
      vertexTotal += row.vertexCounts[item];
      // Three indices per face; the totals are 64-bit so that a large module cannot overflow
      // before the limit check.
      indexTotal += 3 * static_cast<int64_t>(row.faceCounts[item]);
    }
  }
  batch = batch && vertexTotal < kBatchVertexLimit;

  for (int32_t f = 0; f < elementFrames_; ++f) {
    const ModuleFrame& row = module->frames[f];
    for (int32_t item = 0; item < itemCount_; ++item) {
      ElementGeometry geometry;
      geometry.vertices = row.vertexPointers ? row.vertexPointers[item] : nullptr;
      geometry.vertexCount = row.vertexCounts[item];
      geometry.faces = row.facePointers ? row.facePointers[item] : nullptr;
      geometry.faceCount = row.faceCounts[item];
      geometry.layout = module->itemLayouts[item];
      MaterialDesc* material = options.useMaterials && materials
                                   ? materials->Material(module->itemMaterials[item])
                                   : nullptr;
      RenderElement* element = Element(f, item);
      // Example: two batched elements of 100 and 50 vertices receive 150 and then 50, the
      // remainder from each on; without batching both receive 0.
      element->Build(renderer, geometry, material, batch ? static_cast<int32_t>(vertexTotal) : 0,
                     batch ? static_cast<int32_t>(indexTotal) : 0, options.progress,
                     options.sortTransparent, hardware);
      vertexTotal -= geometry.vertexCount;
      indexTotal -= 3 * static_cast<int64_t>(geometry.faceCount);
    }
  }

  // Upload and release chains run through every element; draw chains only
  // through the elements of one frame.
  for (int32_t e = 0; e + 1 < elementCount_; ++e) {
    // Because the grid is frame-major, the upload chain visits all of frame 0's items before frame
    // 1's.
    elements_[e].UploadTail()->next = elements_[e + 1].UploadChain();
    elements_[e].ReleaseTail()->next = elements_[e + 1].ReleaseChain();
  }
  for (int32_t f = 0; f < elementFrames_; ++f)
    for (int32_t item = 0; item + 1 < itemCount_; ++item)
      Element(f, item)->DrawTail()->next = Element(f, item + 1)->DrawChain();

  const bool hasElements = elementCount_ > 0;
  // Clears all eight records, so those left unset stay no-ops.
  for (GraphicCommand& record : draw_) record = GraphicCommand{};
  if (matrices_) {
    draw_[0] = GraphicCommand{GC_PushMatrix, &matrices_[0], nullptr};
    draw_[2] = GraphicCommand{GC_ApplyWorldMatrix, nullptr, nullptr};
    draw_[6] = GraphicCommand{GC_PopMatrix, nullptr, nullptr};
  }
  if (hasElements) {
    draw_[3] = GraphicCommand{GC_SetLights, &lights_, nullptr};
    draw_[4] = GraphicCommand{GC_Call, elements_[0].DrawChain(), nullptr};
  }
  // Record 7's next stays null here; LodInstance links it to the next module's block.
  for (int32_t i = 0; i + 1 < kDrawBlockSize; ++i) draw_[i].next = &draw_[i + 1];
  uploadHead_ = GraphicCommand{GC_Call, hasElements ? elements_[0].UploadChain() : nullptr, nullptr};
  releaseHead_ = GraphicCommand{GC_Call, hasElements ? elements_[0].ReleaseChain() : nullptr, nullptr};
  return ok;
}

void ModuleInstance::PlayFrame(float time) {
  if (matrices_) {
    // A matrix module animates only its matrix; record 4 keeps row 0.
    draw_[0].data = &matrices_[FrameIndex(time, framesPerSecond_, matrixCount_)];
  } else if (elementCount_ > 0) {
    // Rows wrap at elementFrames_; a module with a single row always shows row 0.
    draw_[4].data = Element(FrameIndex(time, framesPerSecond_, elementFrames_), 0)->DrawChain();
  }
}

bool ModuleInstance::AllOnDevice() const {
  for (int32_t e = 0; e < elementCount_; ++e) {
    RenderElement& element = elements_[e];
    // Elements without vertices are skipped, and slot -1 is read as a mesh without a device
    // buffer.
    if (element.HasVertices() && element.Mesh().slot == -1) return false;
  }
  return true;
}

void ModuleInstance::ForgetVertices() {
  for (int32_t e = 0; e < elementCount_; ++e) elements_[e].ForgetVertices();
}
