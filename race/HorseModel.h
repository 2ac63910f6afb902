#pragma once
// One runner's 3D horse: its placement (world matrix, written by the race
// view every frame) and its sulky wheel's matrix, the four materials of its
// runner in the horse set, its draw chain, its optional projected shadow
// (a render-to-texture texture, material and chain) and its optional dust.
//
// Draw chain:
//   {GC_SetLights selection} {GC_LoadWorldMatrix world}
//   {GC_SetMaterial coat} {GC_DrawIndexedList body}
//   {GC_SetMaterial rider} {GC_DrawIndexedList rider A}
//   {GC_SetMaterial shared rider} {GC_DrawIndexedList rider B}
//   with the sulky: {GC_SetMaterial sulky} {GC_DrawIndexedList sulky}
//                   {GC_LoadWorldMatrix wheel} {GC_DrawIndexedList wheel}
// Shadow chain:
//   {GC_LoadWorldMatrix world} {GC_SetMaterial shadow}
//   {GC_BeginRenderToTexture shadow texture} three {GC_DrawIndexedList}
//   with the sulky: {GC_DrawIndexedList} {GC_LoadWorldMatrix wheel}
//                   {GC_DrawIndexedList}
//   {GC_EndRenderToTexture}
// The draw commands' meshes are filled by the runner's placement
// (SetMeshes / ShowFrames); an empty one draws nothing.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "race/HorseGaits.h"
#include "render/GraphicCommand.h"
#include "render/MaterialDesc.h"

class HorseModels;
class MeshBuffer;
class SmokeEmitter;
struct LightSelection;
struct TextureDesc;

class HorseModel {
public:
  static constexpr const char* kShadowTexture = "textures/horse/shadow2.tga";
  static constexpr const char* kShadowTexture256 = "textures/horse/shadow2_256.tga";
  static constexpr const char* kDustTexture = "Textures/FX/smoke64.tga";
  static constexpr uint32_t kShadowFactor = 0xFFAAAAAAu;
  static constexpr int32_t kMaxDrawLength = 12;
  static constexpr int32_t kMaxShadowLength = 10;

  // The draw places (mesh slots) of a model.
  enum DrawPlace : int32_t {
    kPlaceBody = 0,
    kPlaceRiderA = 1,
    kPlaceRiderB = 2,
    kPlaceSulky = 3,
    kPlaceWheel = 4,
    kPlaceCount = 5,
  };

  // materials: the runner's four materials in the set (coat, rider, shared
  // rider, sulky).
  HorseModel(HorseModels* set, MaterialDesc* const* materials);
  ~HorseModel();
  HorseModel(const HorseModel&) = delete;
  HorseModel& operator=(const HorseModel&) = delete;

  Matrix4& WorldMatrix() { return world_; }
  Matrix4& WheelMatrix() { return wheel_; }
  // The sulky wheel's turn, kept by the runner's placement.
  float wheelAngle = 0.0f;

  GraphicCommand* DrawChain() { return draw_; }
  // The last record of the draw chain, whose next a ghost's chain follows.
  GraphicCommand* DrawTail() { return &draw_[drawLength_ - 1]; }
  // Null when the model has no projected shadow.
  GraphicCommand* ShadowChain() { return shadowLength_ > 0 ? shadow_ : nullptr; }
  TextureDesc* ShadowTexture() const { return shadowTexture_; }
  MaterialDesc& ShadowMaterial() { return shadowMaterial_; }
  // The projected shadow as the ground shows it: a copy of the shadow
  // mesh's own material that draws this model's shadow texture. Unused
  // (and false from HasProjectedShadow) until UseProjectedMaterial.
  void UseProjectedMaterial(const MaterialDesc& meshMaterial);
  bool HasProjectedShadow() const { return shadowLength_ > 0 && projectedReady_; }
  MaterialDesc& ProjectedMaterial() { return projectedMaterial_; }
  // Aims the projected shadow: the light (direction light, pointing down)
  // seen from above the ground point under the runner, through an
  // orthographic projection of scale scale (the texture then covers 2 /
  // scale units a side). Sets the light's view matrix, which the shadow
  // chain draws the horse with, and the shadow transform, which places the
  // unit shadow mesh (x and z from -1 to 1, texture u = (x + 1) / 2 and
  // v = (1 - z) / 2) on the ground where the texture's picture falls.
  void AimShadow(const Vector3& ground, const Vector3& light, float scale);
  Matrix4& LightView() { return lightView_; }
  Matrix4& LightProjection() { return lightProjection_; }
  Matrix4& ShadowTransform() { return shadowTransform_; }
  // Draws the part of material which (coat, rider, shared rider, sulky)
  // with another material.
  void SetMaterial(int32_t which, MaterialDesc* material);
  // Null when the race has no dust.
  SmokeEmitter* Dust() const { return dust_; }
  void SetDustColour(uint32_t colour);
  uint32_t DustColour() const { return dustColour_; }

  // The runner's label over it: {GC_SetLights none} {GC_LoadWorldMatrix
  // label} {GC_SetMaterial label material} {GC_DrawIndexedList label
  // mesh}. Null when the set has no label mesh.
  GraphicCommand* LabelChain() { return labelChain_[3].data != nullptr ? labelChain_ : nullptr; }
  Matrix4& LabelMatrix() { return label_; }
  MaterialDesc* LabelMaterial() const { return static_cast<MaterialDesc*>(labelChain_[2].data); }
  void SetLabelMaterial(MaterialDesc* material) { labelChain_[2].data = material; }

  // The light selection of the draw chain's first record.
  void SetLights(LightSelection* selection) { draw_[0].data = selection; }

  // Puts meshes into the draw places of the draw chain and of the shadow
  // chain (null: nothing drawn there). The sulky places exist only with the
  // sulky.
  void SetMesh(int32_t place, MeshBuffer* mesh);
  MeshBuffer* Mesh(int32_t place) const;
  // Shows frames of the set's meshes: the horse part's animation and frame
  // in the body place, the rider's in the two rider places (items 0 and 1),
  // and with the sulky the sulky's in the sulky place and the wheel's first
  // animation's first frame in the wheel place. animation and frame are
  // per part (horse, rider, sulky).
  void ShowFrames(const int32_t animation[kHorsePartCount], const int32_t frame[kHorsePartCount]);

private:
  void BuildShadow();
  void BuildDraw();
  void BuildLabel();
  GraphicCommand* DrawPlaceRecord(int32_t place);
  GraphicCommand* ShadowPlaceRecord(int32_t place);

  HorseModels* set_;
  Matrix4 world_;
  Matrix4 wheel_;
  MaterialDesc* materials_[4] = {};
  GraphicCommand draw_[kMaxDrawLength];
  int32_t drawLength_ = 0;
  TextureDesc* shadowTexture_ = nullptr;
  char* shadowName_ = nullptr;
  MaterialDesc shadowMaterial_;
  GraphicCommand shadow_[kMaxShadowLength];
  int32_t shadowLength_ = 0;
  MaterialDesc projectedMaterial_;
  bool projectedReady_ = false;
  Matrix4 lightView_;
  Matrix4 lightProjection_;
  Matrix4 shadowTransform_;
  SmokeEmitter* dust_ = nullptr;
  uint32_t dustColour_;
  Matrix4 label_;
  GraphicCommand labelChain_[4];
};
