#include "race/HorseModel.h"

#include "core/Log.h"
#include "race/HorseModels.h"
#include "race/SmokeEmitter.h"
#include "render/MeshBuffer.h"
#include "render/MultiApiGraphic.h"
#include "render/TextureDesc.h"
#include "scene/SceneAlloc.h"

namespace {

// The projected shadow is drawn in the texture factor's colour.
constexpr uint32_t kStageSelectFactor = STAGEOP_SELECT | STAGEARG_FACTOR;  // 0x12

}  // namespace

HorseModel::HorseModel(HorseModels* set, MaterialDesc* const* materials)
    : set_(set), dustColour_(SmokeEmitter::kDustColour) {
  for (int32_t k = 0; k < HorseModels::kMaterialsPerRunner; ++k) materials_[k] = materials ? materials[k] : nullptr;
  const RaceDescriptor& descriptor = set_->Descriptor();
  // 1. The projected shadow.
  if (descriptor.shadowDetail >= 2) BuildShadow();
  // 2. Dust in dry weather, for the finer horse details.
  if (descriptor.weather < 0.5f && descriptor.horseDetail > 1) {
    dust_ = SceneNew<SmokeEmitter>(set_->Block(), set_->Block(), kDustTexture, set_->Renderer());
    if (dust_) {
      dust_->SetFollowMatrix(&world_);
      dust_->SetDustColour(dustColour_);
    } else {
      Log("HorseModel : no memory for the dust\n");
    }
  }
  // 3. The draw chain.
  BuildDraw();
}

HorseModel::~HorseModel() {
  MultiApiGraphic* renderer = set_->Renderer();
  SceneDelete(set_->Block(), dust_);
  dust_ = nullptr;
  if (shadowTexture_) {
    if (renderer) renderer->Command(GC_ReleaseTexture, shadowTexture_);
    SceneDelete(set_->Block(), shadowTexture_);
    shadowTexture_ = nullptr;
  }
  SceneFree(set_->Block(), shadowName_);
  shadowName_ = nullptr;
  // The renderer must not read the shadow material once it is gone.
  if (renderer && renderer->CurrentMaterial() == &shadowMaterial_) renderer->Command(GC_SetMaterial, nullptr);
  shadowLength_ = 0;
  drawLength_ = 0;
}

void HorseModel::BuildShadow() {
  MultiApiGraphic* renderer = set_->Renderer();
  const RaceDescriptor& descriptor = set_->Descriptor();
  shadowName_ = SceneCopyText(set_->Block(), descriptor.shadowDetail == 3 ? kShadowTexture256 : kShadowTexture);
  shadowTexture_ = SceneNew<TextureDesc>(set_->Block());
  if (!shadowName_ || !shadowTexture_) {
    Log("HorseModel : no memory for the projected shadow\n");
    SceneDelete(set_->Block(), shadowTexture_);
    SceneFree(set_->Block(), shadowName_);
    shadowTexture_ = nullptr;
    shadowName_ = nullptr;
    return;
  }
  TextureDesc& texture = *shadowTexture_;
  const char* names[1] = {shadowName_};
  texture.SetNames(names, 1);
  texture.format = TEXFMT_RGB565;
  texture.flags = TEXFLAG_RENDER_TARGET;
  texture.slot = -1;
  if (renderer) renderer->Command(GC_LoadTexture, &texture);

  if (materials_[HorseModels::kMaterialRider]) shadowMaterial_ = *materials_[HorseModels::kMaterialRider];
  shadowMaterial_.flags = 0;
  shadowMaterial_.alphaRef = 0;
  shadowMaterial_.stages[0].colourFlags = kStageSelectFactor;
  shadowMaterial_.stages[0].samplerFlags = SAMPLER_FILTER;
  shadowMaterial_.stages[0].texture = &texture.slot;
  shadowMaterial_.textureFactor = kShadowFactor;
  shadowMaterial_.blendMode = BLEND_OPAQUE;

  int32_t n = 0;
  shadow_[n++] = GraphicCommand{GC_LoadWorldMatrix, &world_, nullptr};
  shadow_[n++] = GraphicCommand{GC_SetMaterial, &shadowMaterial_, nullptr};
  shadow_[n++] = GraphicCommand{GC_BeginRenderToTexture, &texture, nullptr};
  for (int32_t i = 0; i < 3; ++i) shadow_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  if (set_->Sulky()) {
    shadow_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
    shadow_[n++] = GraphicCommand{GC_LoadWorldMatrix, &wheel_, nullptr};
    shadow_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  }
  shadow_[n++] = GraphicCommand{GC_EndRenderToTexture, nullptr, nullptr};
  for (int32_t i = 0; i + 1 < n; ++i) shadow_[i].next = &shadow_[i + 1];
  shadowLength_ = n;
}

void HorseModel::BuildDraw() {
  int32_t n = 0;
  draw_[n++] = GraphicCommand{GC_SetLights, &set_->Lights(HorseModels::kLightsWorld), nullptr};
  draw_[n++] = GraphicCommand{GC_LoadWorldMatrix, &world_, nullptr};
  for (int32_t k = HorseModels::kMaterialCoat; k <= HorseModels::kMaterialSharedRider; ++k) {
    draw_[n++] = GraphicCommand{GC_SetMaterial, materials_[k], nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  }
  if (set_->Sulky()) {
    draw_[n++] = GraphicCommand{GC_SetMaterial, materials_[HorseModels::kMaterialSulky], nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
    draw_[n++] = GraphicCommand{GC_LoadWorldMatrix, &wheel_, nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  }
  for (int32_t i = 0; i + 1 < n; ++i) draw_[i].next = &draw_[i + 1];
  drawLength_ = n;
}

MaterialDesc* HorseModel::Material(int32_t which) const {
  return which >= 0 && which < HorseModels::kMaterialsPerRunner ? materials_[which] : nullptr;
}

void HorseModel::SetMaterial(int32_t which, MaterialDesc* material) {
  if (which < 0 || which >= HorseModels::kMaterialsPerRunner || material == nullptr) return;
  for (int32_t i = 0; i < drawLength_; ++i)
    if (draw_[i].op == GC_SetMaterial && draw_[i].data == materials_[which]) draw_[i].data = material;
  materials_[which] = material;
}

void HorseModel::SetDustColour(uint32_t colour) {
  dustColour_ = colour;
  if (dust_) dust_->SetDustColour(colour);
}

GraphicCommand* HorseModel::DrawPlaceRecord(int32_t place) {
  // Body and riders follow their materials; the sulky's follows its
  // material, the wheel's its matrix.
  static constexpr int32_t kIndex[kPlaceCount] = {3, 5, 7, 9, 11};
  if (place < 0 || place >= kPlaceCount || kIndex[place] >= drawLength_) return nullptr;
  return &draw_[kIndex[place]];
}

GraphicCommand* HorseModel::ShadowPlaceRecord(int32_t place) {
  static constexpr int32_t kIndex[kPlaceCount] = {3, 4, 5, 6, 8};
  // The last record ends the render to texture; places before it only.
  if (place < 0 || place >= kPlaceCount || kIndex[place] >= shadowLength_ - 1) return nullptr;
  return &shadow_[kIndex[place]];
}

void HorseModel::SetMesh(int32_t place, MeshBuffer* mesh) {
  if (GraphicCommand* record = DrawPlaceRecord(place)) record->data = mesh;
  if (GraphicCommand* record = ShadowPlaceRecord(place)) record->data = mesh;
}

MeshBuffer* HorseModel::Mesh(int32_t place) const {
  GraphicCommand* record = const_cast<HorseModel*>(this)->DrawPlaceRecord(place);
  return record ? static_cast<MeshBuffer*>(record->data) : nullptr;
}

void HorseModel::ShowFrames(const int32_t animation[kHorsePartCount], const int32_t frame[kHorsePartCount]) {
  SetMesh(kPlaceBody, set_->FrameMesh(kHorseMeshHorse, animation[kHorsePartHorse], frame[kHorsePartHorse], 0));
  SetMesh(kPlaceRiderA, set_->FrameMesh(kHorseMeshRider, animation[kHorsePartRider], frame[kHorsePartRider], 0));
  SetMesh(kPlaceRiderB, set_->FrameMesh(kHorseMeshRider, animation[kHorsePartRider], frame[kHorsePartRider], 1));
  if (!set_->Sulky()) return;
  SetMesh(kPlaceSulky, set_->FrameMesh(kHorseMeshSulky, animation[kHorsePartSulky], frame[kHorsePartSulky], 0));
  SetMesh(kPlaceWheel, set_->FrameMesh(kHorseMeshWheel, 0, 0, 0));
}
