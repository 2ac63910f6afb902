#pragma once
// The horse set of a race view: one shared set of scene meshes for the
// discipline (horse, rider, and in harness the sulky and its wheel), the
// per-runner textures and materials that colour them, the gait tables, the
// light selections and the shared command chains, and one HorseModel per
// runner (two with the ghost flag) that draws it.
//
// Texture records: per runner its coat (2i) and its rider (2i + 1), then
// three shared records (rider, rider second, sulky), all filled by the race
// view with SetTextureLayers and loaded once through LoadChain().
// Materials, four per runner: coat, rider, shared rider, sulky.
//
// Chains:
//   load            {GC_Reserved1} {GC_Call upload} {GC_Reserved2}
//   upload          one GC_LoadTexture per texture record
//   view v          {GC_SetLights first} {GC_SetCullMode 4} + 20 places that
//                   AddToView fills with GC_Call of a runner's draw chain
//   projected shadow {GC_SetLights none} {GC_SetCullMode 4} {GC_SetClipping 64}
//
// Everything is allocated from the set's memory block "3D Horses".
#include <cstdint>

#include "core/MemoryBlock.h"
#include "game/RaceDescriptor.h"
#include "race/HorseGaits.h"
#include "race/HorseMeshFiles.h"
#include "render/GraphicCommand.h"
#include "render/LightSet.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"

class HorseModel;
class MultiApiGraphic;
class SceneObject;
struct TextureDesc;

class HorseModels {
public:
  static constexpr int32_t kBlockSize = 32 * 1024 * 1024;
  static constexpr const char* kBlockName = "3D Horses";
  // The view chains hold one place per runner behind their two set-up
  // records, so a race view draws at most this many horses.
  static constexpr int32_t kMaxRunners = 20;
  static constexpr int32_t kViewCount = 2;
  static constexpr int32_t kViewPlaces = 22;
  static constexpr int32_t kViewSetupPlaces = 2;
  static constexpr int32_t kMaterialsPerRunner = 4;
  static constexpr int32_t kSharedTextures = 3;

  enum RunnerMaterial : int32_t {
    kMaterialCoat = 0,
    kMaterialRider = 1,
    kMaterialSharedRider = 2,
    kMaterialSulky = 3,
  };
  enum SharedTexture : int32_t {
    kSharedRider = 0,
    kSharedRiderSecond = 1,
    kSharedSulky = 2,
  };
  enum Selection : int32_t {
    kLightsWorld = 0,   // the world's first light set, all its lights on
    kLightsHorses = 1,  // the same lights on the horses' own set
    kLightsNone = 2,    // an empty set: no lights
  };

  // Builds the whole set for the race the descriptor describes (runner count,
  // race type, sulky flag, texture depth and detail, horse detail, shadow
  // detail, weather) and loads the discipline's meshes through the renderer
  // (null: nothing is executed). worldLights is the world scene's first
  // light set; horseLights the set the horses are lit by once the race
  // view repoints them (UseHorseLights); either may be null, and then the
  // set's own record stands in (empty, for the view to fill).
  HorseModels(const RaceDescriptor* descriptor, MultiApiGraphic* renderer, bool ghost,
              LightSet* worldLights = nullptr, LightSet* horseLights = nullptr);
  ~HorseModels();
  HorseModels(const HorseModels&) = delete;
  HorseModels& operator=(const HorseModels&) = delete;

  // Loads a scene file into a mesh slot (freeing what it held) as a scene
  // object whose upload chain runs at once; with hardware vertex processing
  // the scene's copy of the geometry is then freed. False (the slot stays
  // empty) when the file cannot be loaded.
  bool LoadMesh(int32_t slot, const char* fileName);
  // Runs the slot's release chain, destroys its object and empties it; the
  // models' draw places of that mesh are emptied too.
  void FreeMesh(int32_t slot);
  SceneObject* Mesh(int32_t slot) const;

  // The mesh of one item of one frame of a mesh slot's animation (its first
  // level and first module): element frame x items + item. Null when the
  // slot is empty or any index is outside what the mesh has.
  MeshBuffer* FrameMesh(int32_t slot, int32_t animation, int32_t frame, int32_t item) const;

  int32_t RunnerCount() const { return runnerCount_; }
  int32_t TextureCount() const { return textureCount_; }
  TextureDesc* Texture(int32_t i) const;
  TextureDesc* CoatTexture(int32_t runner) const;
  TextureDesc* RiderTexture(int32_t runner) const;
  TextureDesc* Shared(int32_t which) const;
  // Names the pictures of a texture record of this set (copied into the
  // set's block; at most six layers) with their colourising values (hue,
  // saturation, lightness per layer; null leaves the pictures' colours).
  // False for a record of another set or when memory runs out (the record
  // then keeps its old names).
  bool SetTextureLayers(TextureDesc* texture, const char* const* names, int32_t count,
                        const float (*colourize)[3] = nullptr);

  MaterialDesc* Material(int32_t runner, int32_t which) const;
  // The player's own runner stands out: its silks are drawn with the
  // highlight material, a copy of its rider material twice as bright.
  void Highlight(int32_t runner);
  MaterialDesc* HighlightMaterial() { return highlighted_ >= 0 ? &highlight_ : nullptr; }
  int32_t MaterialCount() const { return runnerCount_ * kMaterialsPerRunner; }

  // The runners' labels: a marker over each runner, every one in the set's
  // normal label material except the camera's focused runner, in the
  // highlighted one. One shared mesh, drawn from memory.
  MaterialDesc* LabelMaterial(bool highlighted) { return highlighted ? &labelHighlighted_ : &labelNormal_; }
  MeshBuffer* LabelMesh() { return labelMesh_.faceCount > 0 ? &labelMesh_ : nullptr; }
  static constexpr uint32_t kLabelColour = 0xFFE8E8E8u;
  static constexpr uint32_t kLabelHighlightColour = 0xFFFFD21Eu;

  LightSelection& Lights(int32_t which) { return lights_[which]; }
  // Every model's draw chain takes the horses' light selection.
  void UseHorseLights();

  GraphicCommand* LoadChain() { return load_; }
  GraphicCommand* UploadChain() const { return upload_; }
  GraphicCommand* ViewChain(int32_t view);
  // Empties the runner places of a view's chain.
  void ClearView(int32_t view);
  // Puts a runner's draw chain (with its ghost behind it) into the next free
  // place of a view's chain. False when the view is full or the runner or
  // view does not exist.
  bool AddToView(int32_t view, int32_t runner);
  int32_t ViewRunnerCount(int32_t view) const;
  GraphicCommand* ProjectedShadowChain() { return projectedShadow_; }

  HorseModel* Model(int32_t runner) const;
  HorseModel* GhostModel(int32_t runner) const;

  GaitEntry* Gaits(int32_t part);

  const RaceDescriptor& Descriptor() const { return descriptor_; }
  MultiApiGraphic* Renderer() const { return renderer_; }
  MemoryBlock* Block() { return &block_; }
  bool Sulky() const { return descriptor_.sulky != 0; }

  // The texture record flags and mip skip for a horse texture detail level.
  static uint32_t TextureFlags(int32_t horseTextureDetail);

private:
  void BuildTextures();
  void BuildMaterials();
  void BuildChains();
  void BuildModels();
  void BuildLabels();
  void LoadMeshes();
  void FreeTextureNames(int32_t record);
  void ForgetRendererState();

  // Declared first: everything below is allocated from it and goes first.
  MemoryBlock block_;
  RaceDescriptor descriptor_;
  MultiApiGraphic* renderer_;
  bool ghost_;
  int32_t runnerCount_ = 0;

  int32_t textureCount_ = 0;
  TextureDesc* textures_ = nullptr;
  // The owned copies of every record's layer names (six per record).
  char** names_ = nullptr;
  GraphicCommand* upload_ = nullptr;
  MaterialDesc* materials_ = nullptr;
  GraphicCommand load_[3];

  LightSet ownLights_;
  LightSet emptyLights_;
  LightSelection lights_[3];
  int32_t cullNone_ = 4;
  int32_t clipping_ = 64;
  GraphicCommand views_[kViewCount][kViewPlaces];
  int32_t viewRunners_[kViewCount] = {};
  GraphicCommand projectedShadow_[3];

  MaterialDesc labelNormal_;
  MaterialDesc labelHighlighted_;
  VertexShaderDesc labelShader_;
  MeshBuffer labelMesh_;
  MaterialDesc highlight_;
  int32_t highlighted_ = -1;
  HorseModel** models_ = nullptr;
  HorseModel** ghosts_ = nullptr;
  SceneObject* meshes_[kHorseMeshCount] = {};
  GaitTable gaits_[kHorsePartCount];
};
