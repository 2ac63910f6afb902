/*
 * Wraps an animation instance as a drawable mesh. Init copies the name, the level count and the
 * drawn level's bounds, marks every render element's mesh to normalise normals, and builds a
 * two-entry display list: entry 0 sets the fill mode and chains to entry 1, which calls the drawn
 * level's first module. SetLevel stores the request and relinks only entry 1, with DrawnLevel
 * clamping the request into range. Init must run before SetLevel or drawing.
 */
#include "display/MeshInstance.h"

#include "render/MeshBuffer.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"

MeshInstance::MeshInstance(MeshKit* kit) : kit_(kit) {}

void MeshInstance::Init(AnimationInstance* animation) {
  animation_ = animation;
  fillMode_ = 1;
  name_ = animation ? animation->Name() : nullptr;
  levelCount_ = animation ? animation->LevelCount() : 0;

  for (int32_t l = 0; l < levelCount_; ++l) {
    LodInstance* level = animation->Level(l);
    for (int32_t m = 0; level && m < level->ModuleCount(); ++m) {
      ModuleInstance* module = level->Module(m);
      for (int32_t f = 0; module && f < module->ElementFrames(); ++f)
        for (int32_t i = 0; i < module->ItemCount(); ++i)
          if (RenderElement* element = module->Element(f, i)) element->Mesh().normalizeNormals = 1;
    }
  }

  if (LodInstance* level = levelCount_ > 0 ? animation->Level(DrawnLevel()) : nullptr) {
    centre = level->centre;
    radius = level->radius;
    boxMin = level->boxMin;
    boxMax = level->boxMax;
  }

  loadChain_ = GraphicCommand{GC_Call, animation ? animation->UploadChain() : nullptr, nullptr};
  releaseChain_ = GraphicCommand{GC_Call, animation ? animation->ReleaseChain() : nullptr, nullptr};
  // Entry 0 points at entry 1, so LinkLevel can rewrite entry 1 in place without touching the
  // chain.
  displayList_[0] = GraphicCommand{GC_SetFillMode, &fillMode_, &displayList_[1]};
  displayList_[1] = GraphicCommand{};
  LinkLevel();

  if (LodInstance* level = levelCount_ > 0 ? animation->Level(DrawnLevel()) : nullptr)
    if (ModuleInstance* module = level->Module(0)) module->PlayFrame(0.0f);
}

// With 3 levels, -2 draws level 0, 1 draws 1 and 7 draws 2. With no levels it returns -1, and
// LinkLevel then leaves an empty command.
int32_t MeshInstance::DrawnLevel() const {
  if (levelCount_ <= 0) return -1;
  if (level_ < 0) return 0;
  return level_ >= levelCount_ ? levelCount_ - 1 : level_;
}

void MeshInstance::SetLevel(int32_t level) {
  level_ = level;
  LinkLevel();
}

void MeshInstance::LinkLevel() {
  const int32_t drawn = DrawnLevel();
  LodInstance* level = animation_ && drawn >= 0 ? animation_->Level(drawn) : nullptr;
  ModuleInstance* module = level ? level->Module(0) : nullptr;
  // A level without modules draws nothing.
  displayList_[1] = module ? GraphicCommand{GC_Call, module->DrawBlock(), nullptr} : GraphicCommand{};
}
