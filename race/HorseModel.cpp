/*
 * Builds and keeps up to date one runner's command chains for the renderer: a draw chain, an
 * optional render-to-texture shadow chain and a label chain. All of them are linked records in
 * fixed arrays whose addresses the owning HorseModels hands to its view chains. The constructor
 * copies the runner's material pointers first, because the shadow material is derived from the
 * rider material; it then builds the shadow, dust, draw and label chains from the set's
 * descriptor. Later calls only patch record data: SetMesh and ShowFrames fill the draw places,
 * SetMaterial swaps materials by pointer, and AimShadow recomputes the light matrices and the
 * ground transform.
 */
#include "race/HorseModel.h"

#include <cmath>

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
    // The emitter follows world_ by address, so it tracks the runner with no per-move call. If
    // allocation fails, the model simply has no dust.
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
  BuildLabel();
}

void HorseModel::BuildLabel() {
  // The label draws with the none light selection and the set's normal label material. LabelChain
  // tests the mesh record's data to decide whether a label exists.
  labelChain_[0] = GraphicCommand{GC_SetLights, &set_->Lights(HorseModels::kLightsNone), &labelChain_[1]};
  labelChain_[1] = GraphicCommand{GC_LoadWorldMatrix, &label_, &labelChain_[2]};
  labelChain_[2] = GraphicCommand{GC_SetMaterial, set_->LabelMaterial(false), &labelChain_[3]};
  labelChain_[3] = GraphicCommand{GC_DrawIndexedList, set_->LabelMesh(), nullptr};
}

HorseModel::~HorseModel() {
  MultiApiGraphic* renderer = set_->Renderer();
  SceneDelete(set_->Block(), dust_);
  dust_ = nullptr;
  // The texture is released from the renderer before its record is deleted, because the renderer
  // was handed the record's address at load.
  if (shadowTexture_) {
    if (renderer) renderer->Command(GC_ReleaseTexture, shadowTexture_);
    SceneDelete(set_->Block(), shadowTexture_);
    shadowTexture_ = nullptr;
  }
  SceneFree(set_->Block(), shadowName_);
  shadowName_ = nullptr;
  // The renderer must not read the shadow material once it is gone.
  if (renderer && (renderer->CurrentMaterial() == &shadowMaterial_ || renderer->CurrentMaterial() == &projectedMaterial_))
    renderer->Command(GC_SetMaterial, nullptr);
  shadowLength_ = 0;
  drawLength_ = 0;
}

void HorseModel::BuildShadow() {
  MultiApiGraphic* renderer = set_->Renderer();
  const RaceDescriptor& descriptor = set_->Descriptor();
  // Shadow detail 3 takes the 256 texture name. The copy lives in the set's block and is freed in
  // the destructor.
  shadowName_ = SceneCopyText(set_->Block(), descriptor.shadowDetail == 3 ? kShadowTexture256 : kShadowTexture);
  shadowTexture_ = SceneNew<TextureDesc>(set_->Block());
  // On any allocation failure both allocations are undone and shadowLength_ stays 0, so
  // ShadowChain and every shadow place return null.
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
  // The slot is -1 until the renderer loads the texture. The material's stage points at this slot
  // by address, so it reads whatever value the slot holds when it draws.
  texture.slot = -1;
  if (renderer) renderer->Command(GC_LoadTexture, &texture);

  // Starts from the rider material when there is one, then overrides flags, alpha and stage 0 so
  // the horse renders in the flat factor colour into the texture.
  if (materials_[HorseModels::kMaterialRider]) shadowMaterial_ = *materials_[HorseModels::kMaterialRider];
  shadowMaterial_.flags = 0;
  shadowMaterial_.alphaRef = 0;
  shadowMaterial_.stages[0].colourFlags = kStageSelectFactor;
  shadowMaterial_.stages[0].samplerFlags = SAMPLER_FILTER;
  shadowMaterial_.stages[0].texture = &texture.slot;
  shadowMaterial_.textureFactor = kShadowFactor;
  shadowMaterial_.blendMode = BLEND_OPAQUE;

  int32_t n = 0;
  // Without the sulky the chain is 7 records long, ending at index 6; with it the chain is 10
  // long. ShadowPlaceRecord's index table relies on this order.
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

void HorseModel::UseProjectedMaterial(const MaterialDesc& meshMaterial) {
  // Without a shadow texture there is nothing to project: projectedReady_ stays false and
  // HasProjectedShadow keeps returning false.
  if (shadowTexture_ == nullptr) return;
  projectedMaterial_ = meshMaterial;
  projectedMaterial_.stages[0].texture = &shadowTexture_->slot;
  projectedReady_ = true;
}

void HorseModel::AimShadow(const Vector3& ground, const Vector3& light, float scale) {
  // The light's frame: forward along the light, right and up across it.
  Vector3 forward(0.0f, -1.0f, 0.0f);
  forward.Normalize(light);
  // The helper axis is z unless the light lies within about 26 degrees of it, where the cross
  // product would nearly vanish; in that case x is used.
  const Vector3 hint = std::fabs(forward.z) < 0.9f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
  Vector3 right;
  right.Normalize(hint.Cross(forward));
  // forward and right are unit and perpendicular, so their cross product is already unit and needs
  // no normalising.
  const Vector3 up = forward.Cross(right);
  constexpr float kBack = 20.0f;  // the light's eye, back along the light
  constexpr float kNear = 1.0f;
  constexpr float kFar = 2.0f * kBack;
  const Vector3 eye = ground - forward * kBack;
  // Laid out as a row-vector view matrix: columns 0 to 2 hold right, up and forward, and row 3
  // holds the eye expressed in that frame.
  lightView_ = Matrix4();
  for (int i = 0; i < 3; ++i) {
    const float r[3] = {right.x, right.y, right.z};
    const float u[3] = {up.x, up.y, up.z};
    const float f[3] = {forward.x, forward.y, forward.z};
    lightView_.m[i][0] = r[i];
    lightView_.m[i][1] = u[i];
    lightView_.m[i][2] = f[i];
  }
  lightView_.m[3][0] = -right.Dot(eye);
  lightView_.m[3][1] = -up.Dot(eye);
  lightView_.m[3][2] = -forward.Dot(eye);
  lightProjection_ = Matrix4();
  lightProjection_.m[0][0] = scale;
  lightProjection_.m[1][1] = scale;
  // Depth maps as z' = (z - 1) / 39, taking view depth 1 to 0 and 40 to 1. The ground, 20 units
  // from the eye, lands at about 0.49.
  lightProjection_.m[2][2] = 1.0f / (kFar - kNear);
  lightProjection_.m[3][2] = kNear / (kNear - kFar);

  // The ground vectors a and b whose light-view coordinates are (1 / scale,
  // 0) and (0, 1 / scale): the mesh's x and z map to them, so each of its
  // points shows the texel the light projects there.
  const float det = right.x * up.z - right.z * up.x;
  shadowTransform_ = Matrix4();
  // Worked case: a light pointing straight down gives right (1,0,0), up (0,0,1) and det 1. With
  // scale 0.5, k is 2 and the x and z rows become (2,0,0) and (0,0,2), so the unit mesh covers 4
  // units, the 2 / scale the texture spans. With a near-zero det or a non-positive scale, those
  // rows keep the values of a fresh Matrix4.
  if (std::fabs(det) > 1e-4f && scale > 0.0f) {
    const float k = 1.0f / (scale * det);
    shadowTransform_.SetRow(0, Vector3(up.z * k, 0.0f, -up.x * k));
    shadowTransform_.SetRow(2, Vector3(-right.z * k, 0.0f, right.x * k));
  }
  // Row 3 puts the mesh's origin at the ground point under the runner.
  shadowTransform_.SetRow(3, ground);
}

void HorseModel::BuildDraw() {
  int32_t n = 0;
  // Record 0 holds the light selection that SetLights and UseHorseLights replace; record 1 loads
  // the runner's placement.
  draw_[n++] = GraphicCommand{GC_SetLights, &set_->Lights(HorseModels::kLightsWorld), nullptr};
  draw_[n++] = GraphicCommand{GC_LoadWorldMatrix, &world_, nullptr};
  // Adds one material and one draw for each material from coat to shared rider. Without the sulky
  // this gives 8 records, with the draw places at 3, 5 and 7.
  for (int32_t k = HorseModels::kMaterialCoat; k <= HorseModels::kMaterialSharedRider; ++k) {
    draw_[n++] = GraphicCommand{GC_SetMaterial, materials_[k], nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  }
  // The sulky adds 4 records, making 12 (kMaxDrawLength). The wheel draws under its own matrix;
  // the sulky still draws under world_.
  if (set_->Sulky()) {
    draw_[n++] = GraphicCommand{GC_SetMaterial, materials_[HorseModels::kMaterialSulky], nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
    draw_[n++] = GraphicCommand{GC_LoadWorldMatrix, &wheel_, nullptr};
    draw_[n++] = GraphicCommand{GC_DrawIndexedList, nullptr, nullptr};
  }
  for (int32_t i = 0; i + 1 < n; ++i) draw_[i].next = &draw_[i + 1];
  drawLength_ = n;
}

void HorseModel::SetMaterial(int32_t which, MaterialDesc* material) {
  // A null material is ignored, so a part always keeps some material.
  if (which < 0 || which >= HorseModels::kMaterialsPerRunner || material == nullptr) return;
  // Records are matched by pointer, so every record showing the old material switches. Changing
  // the sulky material when there is no sulky only updates materials_.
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
  // Both chains get the same mesh, so the shadow renders what the draw chain shows; a place a
  // chain lacks is skipped.
  if (GraphicCommand* record = DrawPlaceRecord(place)) record->data = mesh;
  if (GraphicCommand* record = ShadowPlaceRecord(place)) record->data = mesh;
}

MeshBuffer* HorseModel::Mesh(int32_t place) const {
  // Reads the draw chain only. The const_cast reuses the non-const lookup without changing
  // anything.
  GraphicCommand* record = const_cast<HorseModel*>(this)->DrawPlaceRecord(place);
  return record ? static_cast<MeshBuffer*>(record->data) : nullptr;
}

void HorseModel::ShowFrames(const int32_t animation[kHorsePartCount], const int32_t frame[kHorsePartCount]) {
  SetMesh(kPlaceBody, set_->FrameMesh(kHorseMeshHorse, animation[kHorsePartHorse], frame[kHorsePartHorse], 0));
  SetMesh(kPlaceRiderA, set_->FrameMesh(kHorseMeshRider, animation[kHorsePartRider], frame[kHorsePartRider], 0));
  // Both rider places show the same animation and frame, taking items 0 and 1 of its module.
  SetMesh(kPlaceRiderB, set_->FrameMesh(kHorseMeshRider, animation[kHorsePartRider], frame[kHorsePartRider], 1));
  if (!set_->Sulky()) return;
  SetMesh(kPlaceSulky, set_->FrameMesh(kHorseMeshSulky, animation[kHorsePartSulky], frame[kHorsePartSulky], 0));
  // The wheel always shows its first animation's first frame. Any movement of the wheel comes
  // through wheel_, which its records load.
  SetMesh(kPlaceWheel, set_->FrameMesh(kHorseMeshWheel, 0, 0, 0));
}
