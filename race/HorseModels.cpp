/*
 * Owns everything the runners of one race share. That covers a memory block, the texture records
 * and their upload chain, four materials per runner, light selections, per-view chains and the
 * label mesh. It also holds the per-runner HorseModel objects with optional ghosts, the scene
 * object of each mesh slot, and the gait tables. The constructor builds these in dependency order:
 * textures before the materials that point at their slots, lights and view chains before the
 * models that point at the lights, and meshes last so their scenes can fill the gait tables. At
 * draw time a view chain calls each added runner's draw chain, which runs on into its ghost's.
 * Allocation failures are logged and leave the affected pieces null, which the accessors check.
 */
#include "race/HorseModels.h"

#include <cstring>

#include "core/Log.h"
#include "race/HorseModel.h"
#include "race/RaceTypes.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/MultiApiGraphic.h"
#include "render/TextureDesc.h"
#include "render/VertexFormat.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectAlloc.h"

namespace {

// Texture flags of every horse texture: mip levels built, no mirroring,
// dithered.
constexpr uint32_t kHorseTextureFlags = 0x2100001u;
constexpr uint32_t kTextureColourModulate = STAGEOP_MODULATE | STAGEARG_DIFFUSE | STAGEARG_TEXTURE;  // 0x85
constexpr uint32_t kHorseSamplerFlags = 0xC50u;
// Alpha-test reference for the cut-out coat and sulky materials.
constexpr uint32_t kAlphaTestReference = 128;

// A null descriptor falls back to one default-constructed descriptor shared by every set, so the
// fields read below always exist.
const RaceDescriptor& DescriptorOrDefault(const RaceDescriptor* descriptor) {
  static const RaceDescriptor kNone;
  return descriptor ? *descriptor : kNone;
}

}  // namespace

HorseModels::HorseModels(const RaceDescriptor* descriptor, MultiApiGraphic* renderer, bool ghost,
                         LightSet* worldLights, LightSet* horseLights)
    : block_(MEMBLOCK_MANAGED, kBlockSize, kBlockName),
      descriptor_(DescriptorOrDefault(descriptor)),
      renderer_(renderer),
      ghost_(ghost) {
  // 1. Gait tables at their start values.
  ResetGaitTables(gaits_);
  runnerCount_ = descriptor_.entryCount;
  // Runners past kMaxRunners are dropped from every array sized below, since all of them are sized
  // from runnerCount_.
  if (runnerCount_ > kMaxRunners) {
    Log("HorseModels : %d runners announced, only %d can be drawn\n", runnerCount_, kMaxRunners);
    runnerCount_ = kMaxRunners;
  }
  // 2-4. Textures, materials and the load chain.
  BuildTextures();
  BuildMaterials();
  // 5. Light selections, view chains, projected-shadow chain.
  lights_[kLightsWorld].set = worldLights ? worldLights : &ownLights_;
  const int32_t on = lights_[kLightsWorld].set->UsedCount();
  for (int32_t i = 0; i < kMaxLights; ++i) lights_[kLightsWorld].on[i] = i < on ? 1 : 0;
  // Horses share the world's on flags but may point at a different light set. The none selection
  // uses the empty set, for unlit labels and the projected shadow.
  lights_[kLightsHorses].Copy(lights_[kLightsWorld]);
  lights_[kLightsHorses].set = horseLights ? horseLights : &ownLights_;
  lights_[kLightsNone].set = &emptyLights_;
  BuildChains();
  BuildLabels();
  // 6. The runners' models.
  BuildModels();
  // 7-8. Meshes and the gait tables of the discipline.
  LoadMeshes();
}

HorseModels::~HorseModels() {
  // Models and ghosts go first, because their destructors still use the block and the renderer.
  for (int32_t r = 0; r < runnerCount_; ++r) {
    if (ghosts_) SceneDelete(&block_, ghosts_[r]);
    if (models_) SceneDelete(&block_, models_[r]);
  }
  SceneFree(&block_, ghosts_);
  SceneFree(&block_, models_);
  ghosts_ = models_ = nullptr;
  if (renderer_) {
    renderer_->Command(GC_ReleaseIndexedMesh, &labelMesh_);
    renderer_->Command(GC_DeleteVertexShader, &labelShader_);
  }
  for (int32_t i = 0; i < textureCount_; ++i) {
    if (renderer_) renderer_->Command(GC_ReleaseTexture, &textures_[i]);
    FreeTextureNames(i);
  }
  // Called before the materials, highlight and label materials are freed, so the renderer drops
  // any pointer to them.
  ForgetRendererState();
  SceneDeleteArray(&block_, textures_, static_cast<size_t>(textureCount_));
  SceneFree(&block_, names_);
  SceneDeleteArray(&block_, upload_, static_cast<size_t>(textureCount_));
  SceneDeleteArray(&block_, materials_, static_cast<size_t>(MaterialCount()));
  // models_ is null by now, so FreeMesh finds no model places to clear and only releases and
  // deletes each scene object.
  for (int32_t slot = 0; slot < kHorseMeshCount; ++slot) FreeMesh(slot);
}

uint32_t HorseModels::TextureFlags(int32_t horseTextureDetail) {
  TextureDesc record;
  record.flags = kHorseTextureFlags;
  // Detail 3 skips no mip level, 2 skips one, 1 skips two, and any other value skips three. The
  // skip is folded into the flags through a temporary record.
  const int skip = horseTextureDetail == 1 ? 2 : horseTextureDetail == 2 ? 1 : horseTextureDetail == 3 ? 0 : 3;
  record.SetMipSkip(skip);
  return record.flags;
}

void HorseModels::BuildTextures() {
  // Runner r owns coat record 2r and rider record 2r+1, and the shared textures follow; 8 runners,
  // for example, put the shared textures from index 16. names_ holds kTextureLayerCount name slots
  // per record.
  const int32_t n = 2 * runnerCount_ + kSharedTextures;
  textures_ = SceneNewArray<TextureDesc>(&block_, static_cast<size_t>(n));
  upload_ = SceneNewArray<GraphicCommand>(&block_, static_cast<size_t>(n));
  names_ = static_cast<char**>(SceneAllocArray(&block_, static_cast<size_t>(n) * kTextureLayerCount, sizeof(char*)));
  // textureCount_ is set only when all three allocations succeed, so later loops over the records
  // see none otherwise.
  if (!textures_ || !upload_ || !names_) {
    Log("HorseModels : no memory for %d texture records\n", n);
    SceneDeleteArray(&block_, textures_, static_cast<size_t>(n));
    SceneDeleteArray(&block_, upload_, static_cast<size_t>(n));
    SceneFree(&block_, names_);
    textures_ = nullptr;
    upload_ = nullptr;
    names_ = nullptr;
    return;
  }
  textureCount_ = n;
  // Depth 16 picks a 16-bit format with one alpha bit; any other depth picks 32-bit with full
  // alpha.
  const int32_t format = descriptor_.textureDepth == 16 ? TEXFMT_ARGB1555 : TEXFMT_ARGB8888;
  const uint32_t flags = TextureFlags(descriptor_.horseTextureDetail);
  for (int32_t i = 0; i < n; ++i) {
    TextureDesc& texture = textures_[i];
    texture.format = format;
    texture.flags = flags;
    texture.layerCount = 1;
    // Each load command points at the next and the last at nothing, so one call uploads every
    // record in order.
    upload_[i] = GraphicCommand{GC_LoadTexture, &texture, i + 1 < n ? &upload_[i + 1] : nullptr};
  }
  // The upload list runs as a called sub-chain between the two reserved records of load_.
  load_[0] = GraphicCommand{GC_Reserved1, nullptr, &load_[1]};
  load_[1] = GraphicCommand{GC_Call, upload_, &load_[2]};
  load_[2] = GraphicCommand{GC_Reserved2, nullptr, nullptr};
}

void HorseModels::BuildMaterials() {
  // Materials point at texture slots, so none are built without texture records.
  if (!textures_) return;
  materials_ = SceneNewArray<MaterialDesc>(&block_, static_cast<size_t>(MaterialCount()));
  if (!materials_) {
    if (runnerCount_ > 0) Log("HorseModels : no memory for the materials of %d runners\n", runnerCount_);
    return;
  }
  const int32_t shared = 2 * runnerCount_;
  for (int32_t r = 0; r < runnerCount_; ++r) {
    // Coat and rider textures are per runner, while the shared rider and sulky records are the
    // same for all runners. For runner 2 of 8, materials 8 to 11 use textures 4, 5 and two records
    // from 16 on.
    const int32_t textureOf[kMaterialsPerRunner] = {2 * r, 2 * r + 1, shared + kSharedRider, shared + kSharedSulky};
    for (int32_t k = 0; k < kMaterialsPerRunner; ++k) {
      MaterialDesc& m = materials_[r * kMaterialsPerRunner + k];
      m.SetDefaults();
      m.stageCount = 1;
      m.stages[0].colourFlags = kTextureColourModulate;
      m.stages[0].samplerFlags = kHorseSamplerFlags;
      m.stages[0].lodBias = -1.0f;
      // The slot is taken by address, so the material follows whatever slot the texture holds once
      // loaded.
      m.stages[0].texture = &textures_[textureOf[k]].slot;
      m.depth.apply = ZAPPLY_MODE | ZAPPLY_COMPARE;
      m.depth.mode = ZMODE_TEST_WRITE;
      m.depth.compare = ZCMP_LESS_EQUAL;
      m.cullMode = CULL_CCW;
      m.blendMode = BLEND_OPAQUE;
      m.alphaRef = 0;
      m.flags = 0;
      if (k == kMaterialCoat || k == kMaterialSulky) {
        // Manes, tails and the sulky's spokes are cut out by their alpha and
        // seen from both sides.
        m.flags = MATFLAG_ALPHA_TEST;
        m.alphaRef = kAlphaTestReference;
        m.cullMode = CULL_NONE;
      }
    }
  }
}

void HorseModels::BuildChains() {
  for (int32_t v = 0; v < kViewCount; ++v) {
    GraphicCommand* chain = views_[v];
    // Each view begins with world lights and a cull state, and every record is linked to the next
    // here. Later calls only change the op and data of the places after the setup records.
    chain[0] = GraphicCommand{GC_SetLights, &lights_[kLightsWorld], nullptr};
    chain[1] = GraphicCommand{GC_SetCullMode, &cullNone_, nullptr};
    for (int32_t i = 0; i < kViewPlaces; ++i) chain[i].next = i + 1 < kViewPlaces ? &chain[i + 1] : nullptr;
  }
  // Preamble for drawing projected shadows on the ground: unlit, both sides visible, with the
  // set's clipping.
  projectedShadow_[0] = GraphicCommand{GC_SetLights, &lights_[kLightsNone], &projectedShadow_[1]};
  projectedShadow_[1] = GraphicCommand{GC_SetCullMode, &cullNone_, &projectedShadow_[2]};
  projectedShadow_[2] = GraphicCommand{GC_SetClipping, &clipping_, nullptr};
}

void HorseModels::BuildModels() {
  // Each model's constructor reads its materials and the set's state, so no models are made
  // without materials.
  if (!materials_ || runnerCount_ == 0) return;
  const size_t n = static_cast<size_t>(runnerCount_);
  models_ = static_cast<HorseModel**>(SceneAllocArray(&block_, n, sizeof(HorseModel*)));
  if (ghost_) ghosts_ = static_cast<HorseModel**>(SceneAllocArray(&block_, n, sizeof(HorseModel*)));
  if (!models_ || (ghost_ && !ghosts_)) {
    Log("HorseModels : no memory for the models of %d runners\n", runnerCount_);
    return;
  }
  for (int32_t r = 0; r < runnerCount_; ++r) {
    MaterialDesc* materials[kMaterialsPerRunner];
    for (int32_t k = 0; k < kMaterialsPerRunner; ++k) materials[k] = Material(r, k);
    models_[r] = SceneNew<HorseModel>(&block_, this, materials);
    if (ghost_) {
      ghosts_[r] = SceneNew<HorseModel>(&block_, this, materials);
      // The ghost's chain hangs off the real model's last record, so calling the model's draw
      // chain also draws its ghost.
      if (models_[r] && ghosts_[r]) models_[r]->DrawTail()->next = ghosts_[r]->DrawChain();
    }
    // A failed runner is logged and left null; Model and GhostModel then return null, and callers
    // here skip it.
    if (!models_[r] || (ghost_ && !ghosts_[r])) Log("HorseModels : no memory for the model of runner %d\n", r);
  }
}

void HorseModels::LoadMeshes() {
  const int32_t type = descriptor_.raceType;
  for (int32_t slot = 0; slot < kHorseMeshCount; ++slot) {
    // A slot the discipline lacks, such as the sulky and wheel outside harness, gives null and is
    // not loaded.
    const char* file = HorseMeshFile(type, descriptor_.horseDetail, slot);
    if (file) LoadMesh(slot, file);
  }
  const SceneData* scenes[kHorsePartCount] = {};
  // Part numbers and mesh slot numbers coincide for horse, rider and sulky, so meshes_[part] is
  // that part's scene. The wheel slot has no gait table.
  for (int32_t part = 0; part < kHorsePartCount; ++part)
    scenes[part] = meshes_[part] ? meshes_[part]->Scene() : nullptr;
  ApplyGaitTables(type, gaits_, scenes);
}

bool HorseModels::LoadMesh(int32_t slot, const char* fileName) {
  if (slot < 0 || slot >= kHorseMeshCount) return false;
  // Any earlier object in the slot is freed first, which also clears the models' draw places that
  // showed its meshes.
  FreeMesh(slot);
  SceneObjectOptions options;
  options.textureFormat = TEXFMT_ARGB4444;
  options.textureDetail = 0;
  options.useMaterials = false;
  options.defaultAnimation = true;
  options.executeNow = false;
  options.progress = nullptr;
  options.multiStage = true;
  options.mipmaps = true;
  options.stageFlags = 72;
  options.pathMode = 1;
  options.sortTransparent = true;
  options.merge = false;
  SceneObject* object = SceneNew<SceneObject>(&block_, &block_, renderer_, fileName, options);
  // A failed load leaves the slot empty, since it was already freed above, and returns false.
  if (!object || !object->Loaded()) {
    Log("HorseModels : mesh %s not loaded\n", fileName ? fileName : "");
    SceneDelete(&block_, object);
    return false;
  }
  if (renderer_) {
    // The upload chain runs at once, so the meshes are on the device before any model draws them.
    renderer_->Execute(object->UploadChain());
    // The meshes now draw from their device buffers: the scene's copy goes
    // (the object keeps the faces its transparent meshes and releases need).
    if (object->Features().hardwareVertices) object->ReleaseSourceGeometry();
  }
  meshes_[slot] = object;
  return true;
}

void HorseModels::FreeMesh(int32_t slot) {
  if (slot < 0 || slot >= kHorseMeshCount || !meshes_[slot]) return;
  SceneObject* object = meshes_[slot];
  meshes_[slot] = nullptr;
  // The models' draw commands must not keep meshes of the freed object.
  static constexpr int32_t kPlaces[kHorseMeshCount][2] = {
      {HorseModel::kPlaceBody, -1},
      {HorseModel::kPlaceRiderA, HorseModel::kPlaceRiderB},
      {HorseModel::kPlaceSulky, -1},
      {HorseModel::kPlaceWheel, -1},
  };
  // Real and ghost models are both cleared. The rider slot feeds two places and each other slot
  // one; -1 marks no second place.
  for (int32_t r = 0; r < runnerCount_; ++r)
    for (HorseModel* model : {Model(r), GhostModel(r)})
      for (int32_t place : kPlaces[slot])
        if (model && place >= 0) model->SetMesh(place, nullptr);
  // Device resources are released through the object's own chain before the object is deleted.
  if (renderer_) renderer_->Execute(object->ReleaseChain());
  SceneDelete(&block_, object);
}

SceneObject* HorseModels::Mesh(int32_t slot) const {
  return slot >= 0 && slot < kHorseMeshCount ? meshes_[slot] : nullptr;
}

MeshBuffer* HorseModels::FrameMesh(int32_t slot, int32_t animation, int32_t frame, int32_t item) const {
  SceneObject* object = Mesh(slot);
  AnimationInstance* instance = object ? object->Animation(animation) : nullptr;
  // Only level 0 and module 0 of the chosen animation are used.
  LodInstance* level = instance && instance->LevelCount() > 0 ? instance->Level(0) : nullptr;
  ModuleInstance* module = level && level->ModuleCount() > 0 ? level->Module(0) : nullptr;
  // A missing step anywhere, or an item outside the module's count, gives null, which SetMesh
  // stores as nothing drawn.
  if (!module || frame < 0 || item < 0 || item >= module->ItemCount()) return nullptr;
  RenderElement* element = module->Element(frame, item);
  return element ? &element->Mesh() : nullptr;
}

TextureDesc* HorseModels::Texture(int32_t i) const {
  return i >= 0 && i < textureCount_ ? &textures_[i] : nullptr;
}

TextureDesc* HorseModels::CoatTexture(int32_t runner) const {
  // Maps runner r to record 2r; Texture adds the final range check against textureCount_.
  return runner >= 0 && runner < runnerCount_ ? Texture(2 * runner) : nullptr;
}

TextureDesc* HorseModels::RiderTexture(int32_t runner) const {
  return runner >= 0 && runner < runnerCount_ ? Texture(2 * runner + 1) : nullptr;
}

// which counts within the shared textures, which follow the 2 * runnerCount_ per-runner records.
TextureDesc* HorseModels::Shared(int32_t which) const {
  return which >= 0 && which < kSharedTextures ? Texture(2 * runnerCount_ + which) : nullptr;
}

void HorseModels::FreeTextureNames(int32_t record) {
  // Each record owns kTextureLayerCount name slots, starting at record * kTextureLayerCount.
  char** names = &names_[static_cast<size_t>(record) * kTextureLayerCount];
  for (int32_t k = 0; k < kTextureLayerCount; ++k) {
    SceneFree(&block_, names[k]);
    names[k] = nullptr;
  }
}

bool HorseModels::SetTextureLayers(TextureDesc* texture, const char* const* names, int32_t count,
                                   const float (*colourize)[3]) {
  // Only records inside textures_ are accepted, since the record's index selects its name slots.
  if (!texture || texture < textures_ || texture >= textures_ + textureCount_) {
    Log("HorseModels : texture layers for a record that is not the horse set's\n");
    return false;
  }
  if (count < 0) count = 0;
  if (count > kTextureLayerCount) {
    Log("HorseModels : %d texture layers, only %d kept\n", count, kTextureLayerCount);
    count = kTextureLayerCount;
  }
  char* copies[kTextureLayerCount] = {};
  // All names are copied before anything changes, so a failed copy frees the new copies and leaves
  // the old names in place. A null list or entry is copied as an empty string.
  for (int32_t k = 0; k < count; ++k) {
    copies[k] = SceneCopyText(&block_, names && names[k] ? names[k] : "");
    if (copies[k]) continue;
    Log("HorseModels : no memory for the texture name %s\n", names[k] ? names[k] : "");
    for (int32_t j = 0; j < k; ++j) SceneFree(&block_, copies[j]);
    return false;
  }
  const int32_t record = static_cast<int32_t>(texture - textures_);
  FreeTextureNames(record);
  char** owned = &names_[static_cast<size_t>(record) * kTextureLayerCount];
  for (int32_t k = 0; k < count; ++k) owned[k] = copies[k];
  texture->SetNames(copies, count);
  // The layers are composited into one picture when the texture loads; the
  // record stays a one-layer texture, so its mip levels are made from that
  // picture and not from the single layers (mostly transparent markings and
  // black silk masks).
  texture->layerCount = 1;
  for (int32_t k = 0; k < kTextureLayerCount; ++k)
    for (int32_t c = 0; c < 3; ++c) texture->colourize[k][c] = colourize && k < count ? colourize[k][c] : -1.0f;
  return true;
}

void HorseModels::Highlight(int32_t runner) {
  MaterialDesc* rider = Material(runner, kMaterialRider);
  HorseModel* model = Model(runner);
  if (rider == nullptr || model == nullptr) return;
  // One runner at a time: the one highlighted before gets its own back.
  if (highlighted_ >= 0 && Model(highlighted_) != nullptr)
    Model(highlighted_)->SetMaterial(kMaterialRider, Material(highlighted_, kMaterialRider));
  // highlight_ is a single material, so it may only be overwritten after the previous runner's
  // records that pointed at it were switched back above.
  highlight_ = *rider;
  // The highlight differs from the rider material only in stage 0's operation: doubled modulate
  // instead of plain modulate.
  highlight_.stages[0].colourFlags = (highlight_.stages[0].colourFlags & ~STAGEOP_MODULATE) | STAGEOP_MODULATE2X;
  highlighted_ = runner;
  model->SetMaterial(kMaterialRider, &highlight_);
}

MaterialDesc* HorseModels::Material(int32_t runner, int32_t which) const {
  if (!materials_ || runner < 0 || runner >= runnerCount_ || which < 0 || which >= kMaterialsPerRunner)
    return nullptr;
  return &materials_[runner * kMaterialsPerRunner + which];
}

void HorseModels::UseHorseLights() {
  for (int32_t r = 0; r < runnerCount_; ++r) {
    // A runner and its ghost both switch record 0 of their draw chain to the horse lights.
    if (HorseModel* model = Model(r)) model->SetLights(&lights_[kLightsHorses]);
    if (HorseModel* model = GhostModel(r)) model->SetLights(&lights_[kLightsHorses]);
  }
}

GraphicCommand* HorseModels::ViewChain(int32_t view) {
  return view >= 0 && view < kViewCount ? views_[view] : nullptr;
}

void HorseModels::ClearView(int32_t view) {
  if (view < 0 || view >= kViewCount) return;
  // Only the places after the setup records are emptied. Their links stay, so AddToView can fill
  // them again.
  for (int32_t i = kViewSetupPlaces; i < kViewPlaces; ++i) {
    views_[view][i].op = 0;
    views_[view][i].data = nullptr;
  }
  viewRunners_[view] = 0;
}

bool HorseModels::AddToView(int32_t view, int32_t runner) {
  if (view < 0 || view >= kViewCount) return false;
  HorseModel* model = Model(runner);
  // Runners fill places in order after the setup records, so a view holds at most kViewPlaces
  // minus kViewSetupPlaces runners. A full view or a missing model returns false without counting.
  const int32_t place = kViewSetupPlaces + viewRunners_[view];
  if (!model || place >= kViewPlaces) return false;
  views_[view][place].op = GC_Call;
  // Calls the runner's draw chain, which continues into its ghost's when there is one.
  views_[view][place].data = model->DrawChain();
  ++viewRunners_[view];
  return true;
}

int32_t HorseModels::ViewRunnerCount(int32_t view) const {
  return view >= 0 && view < kViewCount ? viewRunners_[view] : 0;
}

HorseModel* HorseModels::Model(int32_t runner) const {
  return models_ && runner >= 0 && runner < runnerCount_ ? models_[runner] : nullptr;
}

HorseModel* HorseModels::GhostModel(int32_t runner) const {
  return ghosts_ && runner >= 0 && runner < runnerCount_ ? ghosts_[runner] : nullptr;
}

GaitEntry* HorseModels::Gaits(int32_t part) {
  return part >= 0 && part < kHorsePartCount ? gaits_[part] : nullptr;
}

void HorseModels::ForgetRendererState() {
  if (!renderer_) return;
  // The renderer keeps pointers to the last light selection and material it
  // was given; it must not read ours once they are freed.
  LightSelection* current = renderer_->CurrentLights();
  for (const LightSelection& selection : lights_)
    if (current == &selection) renderer_->Command(GC_SetLights, nullptr);
  MaterialDesc* material = renderer_->CurrentMaterial();
  for (int32_t i = 0; material && i < MaterialCount(); ++i)
    if (material == &materials_[i]) renderer_->Command(GC_SetMaterial, nullptr);
  if (material == &highlight_ || material == &labelNormal_ || material == &labelHighlighted_)
    renderer_->Command(GC_SetMaterial, nullptr);
}

void HorseModels::BuildLabels() {
  // A marker pointing down at the runner: a triangle in the label's own
  // plane (x across, y up; the race view turns it to face the camera), its
  // tip at the origin.
  struct LabelVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  // A triangle 0.6 wide and 0.45 tall in white, with v 0 along its top edge and 1 at the tip,
  // which sits at u 0.5.
  static constexpr LabelVertex kCorners[3] = {
      {-0.3f, 0.45f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
      {0.3f, 0.45f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.5f, 1.0f},
  };
  labelMesh_.bufferFlags = 0;
  // On failure the mesh is left with no faces, and no shader or label material is set up.
  if (!labelMesh_.AllocateVertices(3, static_cast<int32_t>(sizeof(LabelVertex))) || !labelMesh_.AllocateIndices(1)) {
    Log("HorseModels : no memory for the runners' labels\n");
    labelMesh_.SetFaceCount(0);
    return;
  }
  std::memcpy(labelMesh_.vertices, kCorners, sizeof kCorners);
  // One triangle indexed 0, 1, 2.
  for (uint16_t i = 0; i < 3; ++i) labelMesh_.indices[i] = i;
  labelShader_.Init();
  // Without a renderer the vertex format is built locally from the same arguments.
  labelShader_.vertexFormat = renderer_ ? renderer_->GetVertexFormat(false, false, true, false, 1)
                                        : BuildVertexFormat(false, false, true, false, 1);
  labelMesh_.vertexShader = &labelShader_;
  if (renderer_) {
    renderer_->Command(GC_CreateVertexShader, &labelShader_);
    renderer_->Command(GC_UploadIndexedMesh, &labelMesh_);
  }
  // Flat colour (the texture factor), unlit, seen from both sides, over
  // what it stands in front of.
  for (MaterialDesc* m : {&labelNormal_, &labelHighlighted_}) {
    m->SetDefaults();
    m->stageCount = 1;
    m->stages[0].colourFlags = STAGEOP_SELECT | STAGEARG_FACTOR;
    m->stages[0].alphaFlags = STAGEOP_SELECT | STAGEARG_FACTOR;
    m->stages[0].texture = nullptr;
    m->blendMode = BLEND_OPAQUE;
    m->cullMode = CULL_NONE;
  }
  // The two label materials differ only in the factor colour, which stage 0 selects for both
  // colour and alpha.
  labelNormal_.textureFactor = kLabelColour;
  labelHighlighted_.textureFactor = kLabelHighlightColour;
}
