/*
 * Builds the horse shadow blocks from the descriptor's shadow detail, then adjusts each loaded
 * block in place. A missing descriptor counts as detail 0, so nothing is loaded. A block whose
 * file fails to load is deleted and its pointer stays null, which the destructor deletes
 * harmlessly.
 */
#include "race/HorseShadows.h"

#include "core/Log.h"
#include "game/RaceDescriptor.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/TextureDesc.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneBlock.h"
#include "scene/SceneObject.h"

namespace {

// Any texture format other than 16 makes the shadow textures 32-bit.
constexpr int32_t kShadowTextureFormat = 32;
// Texture alpha is replaced by the diffuse alpha of the vertices.
constexpr uint32_t kAlphaSelectDiffuse = STAGEOP_SELECT | STAGEARG_DIFFUSE;  // 20

}  // namespace

HorseShadows::HorseShadows(const RaceDescriptor* descriptor, MultiApiGraphic* renderer) {
  const int32_t detail = descriptor ? descriptor->shadowDetail : 0;
  if (detail >= 2) projected_ = LoadShadow(kProjectedFile, renderer);
  if (detail >= 1) simple_ = LoadShadow(kSimpleFile, renderer);
}

HorseShadows::~HorseShadows() {
  delete simple_;
  delete projected_;
}

SceneBlock* HorseShadows::LoadShadow(const char* fileName, MultiApiGraphic* renderer) {
  auto* block = new SceneBlock(fileName, renderer, kShadowTextureFormat, 3, 1, 72, 1);
  SceneObject* object = block->Object();
  if (!object || !object->Loaded()) {
    Log("HorseShadows : %s not loaded, no shadow from it\n", fileName);
    delete block;
    return nullptr;
  }
  // Only the first material is changed: colour comes from the texture alone, alpha from the vertex
  // diffuse, and the result multiplies what is already drawn.
  if (MaterialDesc* material = object->Materials() ? object->Materials()->Material(0) : nullptr) {
    material->stages[0].colourFlags = kStageSelectTexture;
    material->stages[0].alphaFlags = kAlphaSelectDiffuse;
    material->blendMode = BLEND_MODULATE;
  }
  AnimationInstance* animation = object->Animation(0);
  // Each step checks its count before indexing, so a file without a level, module or element keeps
  // its mesh flags as loaded.
  LodInstance* level = animation && animation->LevelCount() > 0 ? animation->Level(0) : nullptr;
  ModuleInstance* module = level && level->ModuleCount() > 0 ? level->Module(0) : nullptr;
  RenderElement* element = module && module->ElementCount() > 0 ? module->Element(0, 0) : nullptr;
  if (element) element->Mesh().bufferFlags &= ~MESHFLAG_TRANSPARENT;
  return block;
}
