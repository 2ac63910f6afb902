// The horse set and the runners' models: texture records and materials per
// runner, the chains the race view executes, the draw chain per discipline
// with the frames the placement shows, the projected shadow, the dust, the
// shadow scenes, and a release order that leaves the renderer nothing
// freed to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HorseFixtures.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/SmokeEmitter.h"
#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneBlock.h"
#include "scene/SceneObject.h"

using namespace horsetest;

namespace {

using Calls = std::vector<std::string>;

std::vector<int32_t> Ops(const GraphicCommand* chain, int limit = 64) {
  std::vector<int32_t> ops;
  for (; chain && limit-- > 0; chain = chain->next) ops.push_back(chain->op);
  return ops;
}

int Count(const Calls& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

struct HorseModelsTest : testing::Test {
  WorkingFolder folder;
  CapsRecordingGraphic renderer;

  HorseModelsTest() {
    // Vertices processed in software: the meshes draw from memory (the
    // hardware case has its own test).
    renderer.caps.transformAndLighting = 1;
    // Every discipline's meshes at every detail: horse one item, rider two.
    for (int32_t type : {1, 3, 4})
      for (int32_t detail : {1, 2, 3})
        for (int slot = 0; slot < 4; ++slot) {
          const char* file = HorseMeshFile(type, detail, slot);
          if (!file || folder.Exists(file)) continue;
          std::vector<MeshAnimation> animations = {{"Spare", 1}};
          if (slot == kHorseMeshWheel) {
            animations = {{"Roue", 1}};
          } else {
            for (int index = 0; index < kGaitCount; ++index)
              if (const char* name = GaitAnimationName(type, slot, index))
                if (std::none_of(animations.begin(), animations.end(),
                                 [&](const MeshAnimation& a) { return a.name == name; }))
                  animations.push_back({name, 3});
          }
          folder.WriteScene(file, HorseScene(animations, slot == kHorseMeshRider ? 2 : 1));
        }
    folder.Write("textures/horse/shadow2.tga", TgaBytes(8, 8));
    folder.Write("textures/horse/shadow2_256.tga", TgaBytes(16, 16));
    folder.Write("Textures/FX/smoke64.tga", TgaBytes(4, 4));
    folder.Write("coat.tga", TgaBytes(4, 4));
  }

  Calls Run(GraphicCommand* chain) {
    renderer.ClearCalls();
    renderer.Execute(chain);
    return renderer.Calls();
  }
};

}  // namespace

// With 10 runners: 23 texture records (coat and rider per runner, three
// shared), 40 materials each on its record, the upload and load chains.
TEST_F(HorseModelsTest, TexturesAndMaterialsPerRunner) {
  RaceDescriptor d = Descriptor(4, 10);
  d.textureDepth = 16;
  d.horseTextureDetail = 1;
  HorseModels set(&d, &renderer, false);
  ASSERT_EQ(set.RunnerCount(), 10);
  ASSERT_EQ(set.TextureCount(), 23);
  EXPECT_EQ(set.MaterialCount(), 40);
  for (int32_t i = 0; i < 23; ++i) {
    const TextureDesc* t = set.Texture(i);
    EXPECT_EQ(t->format, TEXFMT_ARGB1555);
    EXPECT_EQ(t->flags, 0x2100001u | (2u << 16));
    EXPECT_EQ(t->layerCount, 1);
  }
  EXPECT_EQ(set.CoatTexture(3), set.Texture(6));
  EXPECT_EQ(set.RiderTexture(3), set.Texture(7));
  EXPECT_EQ(set.Shared(HorseModels::kSharedSulky), set.Texture(22));
  EXPECT_EQ(set.CoatTexture(10), nullptr);
  // Upload chain: one load per record in order; the load chain wraps it.
  std::vector<int32_t> loads(23, GC_LoadTexture);
  EXPECT_EQ(Ops(set.UploadChain()), loads);
  const GraphicCommand* u = set.UploadChain();
  for (int32_t i = 0; i < 23; ++i, u = u->next) EXPECT_EQ(u->data, set.Texture(i));
  EXPECT_EQ(Ops(set.LoadChain()), (std::vector<int32_t>{GC_Reserved1, GC_Call, GC_Reserved2}));
  EXPECT_EQ(set.LoadChain()[1].data, set.UploadChain());

  const int32_t expectedTexture[4] = {2 * 7, 2 * 7 + 1, 20, 22};
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const MaterialDesc* m = set.Material(7, k);
    EXPECT_EQ(m->stageCount, 1);
    EXPECT_EQ(m->stages[0].colourFlags, 0x85u);
    EXPECT_EQ(m->stages[0].alphaFlags, 17u);
    EXPECT_EQ(m->stages[0].samplerFlags, 0xC50u);
    EXPECT_EQ(m->stages[0].lodBias, -1.0f);
    EXPECT_EQ(m->stages[0].texture, &set.Texture(expectedTexture[k])->slot);
    EXPECT_EQ(m->depth.apply, 3);
    EXPECT_EQ(m->depth.mode, 1);
    EXPECT_EQ(m->depth.compare, 2);
    EXPECT_EQ(m->blendMode, 4);
    const bool cutOut = k == 0 || k == 3;
    EXPECT_EQ(m->flags, cutOut ? 0x20u : 0u);
    EXPECT_EQ(m->alphaRef, cutOut ? 128u : 0u);
    EXPECT_EQ(m->cullMode, cutOut ? 4 : 1);
  }
}

TEST_F(HorseModelsTest, TextureDepthAndDetailGiveFormatAndMipSkip) {
  struct Case {
    int32_t depth, detail, format, skip;
  };
  for (const Case c : {Case{32, 0, 1, 3}, Case{16, 1, 8, 2}, Case{32, 2, 1, 1}, Case{0, 3, 1, 0}, Case{16, 9, 8, 3}}) {
    RaceDescriptor d = Descriptor(1, 1);
    d.textureDepth = c.depth;
    d.horseTextureDetail = c.detail;
    HorseModels set(&d, nullptr, false);
    EXPECT_EQ(set.Texture(0)->format, c.format) << c.depth;
    EXPECT_EQ(set.Texture(2)->MipSkip(), c.skip) << c.detail;
    EXPECT_EQ(set.Texture(2)->flags & ~TEXFLAG_MIP_SKIP_MASK, 0x2100001u);
  }
}

// The race view names the layers; the set keeps its own copies and loads
// them all with its load chain, and gives every texture back when it goes.
TEST_F(HorseModelsTest, TextureLayersAreCopiedLoadedAndReleased) {
  RaceDescriptor d = Descriptor(1, 2);
  Calls released;
  {
    HorseModels set(&d, &renderer, false);
    std::string first = "coat.tga", second = "coat.tga";
    const char* names[2] = {first.c_str(), second.c_str()};
    const float colours[2][3] = {{120.0f, 0.5f, 0.1f}, {-1.0f, -1.0f, -1.0f}};
    ASSERT_TRUE(set.SetTextureLayers(set.CoatTexture(1), names, 2, colours));
    first = "gone.tga";  // the caller's text changes: the record keeps its copy
    EXPECT_STREQ(set.CoatTexture(1)->names[0], "coat.tga");
    EXPECT_NE(set.CoatTexture(1)->names[0], names[0]);
    // Both names are kept; the layers make one picture, so the record
    // keeps one layer and builds its mip levels from that picture.
    EXPECT_STREQ(set.CoatTexture(1)->names[1], "coat.tga");
    EXPECT_EQ(set.CoatTexture(1)->layerCount, 1);
    EXPECT_EQ(set.CoatTexture(1)->colourize[0][0], 120.0f);
    EXPECT_EQ(set.CoatTexture(1)->colourize[1][0], -1.0f);
    // Named again: the old copies are freed (the leak checker watches).
    const char* one[1] = {"coat.tga"};
    ASSERT_TRUE(set.SetTextureLayers(set.CoatTexture(1), one, 1));
    EXPECT_EQ(set.CoatTexture(1)->layerCount, 1);
    EXPECT_EQ(set.CoatTexture(1)->names[1], nullptr);
    for (int32_t k = 0; k < 3; ++k) ASSERT_TRUE(set.SetTextureLayers(set.Shared(k), one, 1));
    // A record of another set is refused.
    TextureDesc foreign;
    LogCapture log;
    EXPECT_FALSE(set.SetTextureLayers(&foreign, one, 1));
    EXPECT_EQ(log.lines, 1);

    const Calls calls = Run(set.LoadChain());
    // Records naming no picture still get a device texture; every record
    // gets one slot.
    EXPECT_EQ(Count(calls, "CreateTexture"), 7);
    EXPECT_GE(set.CoatTexture(1)->slot, 0);
    EXPECT_EQ(set.CoatTexture(1)->pictureWidth, 4);
    renderer.ClearCalls();
  }
  EXPECT_EQ(Count(renderer.Calls(), "ReleaseTexture"), 7);
}

// Gallop: eight records, no sulky; harness: twelve with the sulky and its
// wheel; the ghost's chain follows the runner's own.
TEST_F(HorseModelsTest, DrawChainsPerDiscipline) {
  {
    RaceDescriptor d = Descriptor(1, 2);
    HorseModels set(&d, &renderer, true);
    HorseModel* model = set.Model(1);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(set.GhostModel(1), nullptr);
    const std::vector<int32_t> gallop = {GC_SetLights, GC_LoadWorldMatrix, GC_SetMaterial, GC_DrawIndexedList,
                                         GC_SetMaterial, GC_DrawIndexedList, GC_SetMaterial, GC_DrawIndexedList};
    EXPECT_EQ(Ops(model->DrawChain(), 8), gallop);
    EXPECT_EQ(model->DrawTail()->next, set.GhostModel(1)->DrawChain());
    EXPECT_EQ(Ops(set.GhostModel(1)->DrawChain()).size(), 8u);
    EXPECT_EQ(model->DrawChain()[0].data, &set.Lights(HorseModels::kLightsWorld));
    EXPECT_EQ(model->DrawChain()[1].data, &model->WorldMatrix());
    EXPECT_EQ(model->DrawChain()[2].data, set.Material(1, 0));
    EXPECT_EQ(model->DrawChain()[4].data, set.Material(1, 1));
    EXPECT_EQ(model->DrawChain()[6].data, set.Material(1, 2));
    set.UseHorseLights();
    EXPECT_EQ(model->DrawChain()[0].data, &set.Lights(HorseModels::kLightsHorses));
    EXPECT_EQ(set.GhostModel(1)->DrawChain()[0].data, &set.Lights(HorseModels::kLightsHorses));
  }
  {
    RaceDescriptor d = Descriptor(4, 1);
    HorseModels set(&d, &renderer, false);
    HorseModel* model = set.Model(0);
    const std::vector<int32_t> harness = {GC_SetLights,   GC_LoadWorldMatrix, GC_SetMaterial,     GC_DrawIndexedList,
                                          GC_SetMaterial, GC_DrawIndexedList, GC_SetMaterial,     GC_DrawIndexedList,
                                          GC_SetMaterial, GC_DrawIndexedList, GC_LoadWorldMatrix, GC_DrawIndexedList};
    EXPECT_EQ(Ops(model->DrawChain()), harness);
    EXPECT_EQ(model->DrawChain()[8].data, set.Material(0, 3));
    EXPECT_EQ(model->DrawChain()[10].data, &model->WheelMatrix());
    EXPECT_EQ(set.GhostModel(0), nullptr);
  }
}

// Frames shown by the placement reach the draw commands: the body gets
// element f, the rider elements 2f and 2f + 1, the sulky its frame and the
// wheel its first; the view chain draws them with the runner's materials.
TEST_F(HorseModelsTest, ShownFramesAreDrawnThroughTheViewChain) {
  RaceDescriptor d = Descriptor(4, 3);
  HorseModels set(&d, &renderer, false);
  HorseModel* model = set.Model(2);
  const int32_t animation[3] = {set.Gaits(kHorsePartHorse)[kGaitFast].animation,
                                set.Gaits(kHorsePartRider)[kGaitSlow].animation,
                                set.Gaits(kHorsePartSulky)[kGaitNormal].animation};
  const int32_t frame[3] = {2, 1, 0};
  model->ShowFrames(animation, frame);
  EXPECT_EQ(FirstX(model->Mesh(HorseModel::kPlaceBody)), 200.0f);
  EXPECT_EQ(FirstX(model->Mesh(HorseModel::kPlaceRiderA)), 100.0f);
  EXPECT_EQ(FirstX(model->Mesh(HorseModel::kPlaceRiderB)), 101.0f);
  EXPECT_EQ(FirstX(model->Mesh(HorseModel::kPlaceSulky)), 0.0f);
  EXPECT_EQ(model->Mesh(HorseModel::kPlaceWheel), set.FrameMesh(kHorseMeshWheel, 0, 0, 0));
  EXPECT_NE(model->Mesh(HorseModel::kPlaceWheel), nullptr);
  EXPECT_EQ(model->Mesh(HorseModel::kPlaceBody), set.FrameMesh(kHorseMeshHorse, animation[0], 2, 0));

  set.ClearView(0);
  EXPECT_TRUE(set.AddToView(0, 2));
  EXPECT_TRUE(set.AddToView(0, 0));  // nothing shown yet: draws nothing
  Calls calls = Run(set.ViewChain(0));
  EXPECT_EQ(Count(calls, "SetCullMode 4"), 1);
  EXPECT_EQ(Count(calls, "DrawMesh list indexed 1 faces"), 5);
  EXPECT_EQ(Count(calls, "SetWorld"), 2 + 2);
  // Both runners' materials are applied, the second one's meshes empty.
  EXPECT_EQ(Count(calls, "ApplyMaterial"), 8);

  // A frame past the animation's end (the placement does not clamp it)
  // and an animation the mesh lacks draw nothing instead of reading past.
  const int32_t far[3] = {3, 7, 3};
  model->ShowFrames(animation, far);
  const int32_t missing[3] = {-1, 99, -1};
  EXPECT_EQ(model->Mesh(HorseModel::kPlaceBody), nullptr);
  EXPECT_EQ(model->Mesh(HorseModel::kPlaceRiderA), nullptr);
  model->ShowFrames(missing, frame);
  EXPECT_EQ(model->Mesh(HorseModel::kPlaceSulky), nullptr);
  calls = Run(set.ViewChain(0));
  EXPECT_EQ(Count(calls, "DrawMesh"), 1);  // the wheel
}

TEST_F(HorseModelsTest, ViewAndProjectedShadowChains) {
  RaceDescriptor d = Descriptor(1, 20);
  LightSet world;
  world.count = 2;
  LightSet horses;
  HorseModels set(&d, &renderer, false, &world, &horses);
  const LightSelection& first = set.Lights(HorseModels::kLightsWorld);
  EXPECT_EQ(first.set, &world);
  EXPECT_EQ(first.on[0] + first.on[1] + first.on[2] + first.on[3], 2);
  EXPECT_EQ(set.Lights(HorseModels::kLightsHorses).set, &horses);
  EXPECT_EQ(set.Lights(HorseModels::kLightsHorses).on[1], 1);
  EXPECT_EQ(set.Lights(HorseModels::kLightsNone).set->count, 0);
  for (int v = 0; v < 2; ++v) {
    GraphicCommand* chain = set.ViewChain(v);
    EXPECT_EQ(Ops(chain).size(), 22u);
    EXPECT_EQ(chain[0].op, GC_SetLights);
    EXPECT_EQ(chain[0].data, &first);
    EXPECT_EQ(chain[1].op, GC_SetCullMode);
    EXPECT_EQ(*static_cast<int32_t*>(chain[1].data), 4);
    for (int i = 2; i < 22; ++i) EXPECT_EQ(chain[i].op, 0);
  }
  EXPECT_EQ(set.ViewChain(2), nullptr);
  for (int r = 0; r < 20; ++r) EXPECT_TRUE(set.AddToView(1, r));
  EXPECT_FALSE(set.AddToView(1, 0));
  EXPECT_FALSE(set.AddToView(0, 20));
  EXPECT_EQ(set.ViewChain(1)[21].data, set.Model(19)->DrawChain());
  set.ClearView(1);
  EXPECT_EQ(set.ViewRunnerCount(1), 0);
  EXPECT_EQ(set.ViewChain(1)[2].op, 0);

  GraphicCommand* shadow = set.ProjectedShadowChain();
  EXPECT_EQ(Ops(shadow), (std::vector<int32_t>{GC_SetLights, GC_SetCullMode, GC_SetClipping}));
  EXPECT_EQ(shadow[0].data, &set.Lights(HorseModels::kLightsNone));
  EXPECT_EQ(*static_cast<int32_t*>(shadow[2].data), 64);
  EXPECT_EQ(*static_cast<int32_t*>(shadow[1].data), 4);
}

// Announced runners past twenty are not drawn (the view chains hold twenty).
TEST_F(HorseModelsTest, RunnersPastTwentyAreDropped) {
  RaceDescriptor d = Descriptor(1, 25);
  LogCapture log;
  HorseModels set(&d, nullptr, false);
  EXPECT_EQ(set.RunnerCount(), 20);
  EXPECT_EQ(set.TextureCount(), 43);
  EXPECT_NE(log.text.find("25 runners"), std::string::npos);
  HorseModels none(nullptr, nullptr, false);
  EXPECT_EQ(none.RunnerCount(), 1);  // the descriptor's default entry count
}

// Shadow detail 2 and 3: a render-to-texture shadow per model drawn with
// the model's meshes; below 2 none.
TEST_F(HorseModelsTest, ProjectedShadowOfAModel) {
  struct Case {
    int32_t type, shadow;
    const char* texture;
    size_t length;
  };
  for (const Case c : {Case{4, 2, "textures/horse/shadow2.tga", 10}, Case{1, 3, "textures/horse/shadow2_256.tga", 7},
                       Case{1, 1, nullptr, 0}}) {
    SCOPED_TRACE(c.shadow);
    RaceDescriptor d = Descriptor(c.type, 1);
    d.shadowDetail = c.shadow;
    renderer.ClearCalls();
    auto owned = std::make_unique<HorseModels>(&d, &renderer, false);
    HorseModels& set = *owned;
    HorseModel* model = set.Model(0);
    if (!c.texture) {
      EXPECT_EQ(model->ShadowChain(), nullptr);
      EXPECT_EQ(model->ShadowTexture(), nullptr);
      continue;
    }
    const TextureDesc* texture = model->ShadowTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->names[0], c.texture);
    EXPECT_EQ(texture->format, TEXFMT_RGB565);
    EXPECT_EQ(texture->flags, 0x800000u);
    EXPECT_EQ(texture->layerCount, 1);
    EXPECT_GE(texture->slot, 0);  // loaded at once
    const MaterialDesc& m = model->ShadowMaterial();
    EXPECT_EQ(m.stages[0].colourFlags, 0x12u);
    EXPECT_EQ(m.stages[0].samplerFlags, 0x40u);
    EXPECT_EQ(m.stages[0].texture, &texture->slot);
    EXPECT_EQ(m.textureFactor, 0xFFAAAAAAu);
    EXPECT_EQ(m.blendMode, 4);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.alphaRef, 0u);
    EXPECT_EQ(m.cullMode, set.Material(0, 1)->cullMode);  // the rider's otherwise
    EXPECT_EQ(m.depth, set.Material(0, 1)->depth);
    std::vector<int32_t> expected = {GC_LoadWorldMatrix, GC_SetMaterial, GC_BeginRenderToTexture,
                                     GC_DrawIndexedList, GC_DrawIndexedList, GC_DrawIndexedList};
    if (c.type == 4) expected.insert(expected.end(), {GC_DrawIndexedList, GC_LoadWorldMatrix, GC_DrawIndexedList});
    expected.push_back(GC_EndRenderToTexture);
    EXPECT_EQ(Ops(model->ShadowChain()), expected);
    EXPECT_EQ(model->ShadowChain()[2].data, texture);
    // The shadow draws the meshes the model shows.
    const int32_t animation[3] = {set.Gaits(0)[0].animation, set.Gaits(1)[0].animation, set.Gaits(2)[0].animation};
    const int32_t frame[3] = {1, 1, 1};
    model->ShowFrames(animation, frame);
    const Calls calls = Run(model->ShadowChain());
    EXPECT_EQ(Count(calls, "BeginRenderToTexture"), 1);
    EXPECT_EQ(Count(calls, "DrawMesh"), c.type == 4 ? 5 : 3);
    EXPECT_EQ(Count(calls, "EndRenderToTexture"), 1);
    const int32_t slot = texture->slot;
    renderer.ClearCalls();
    owned.reset();
    EXPECT_EQ(Count(renderer.Calls(), "ReleaseTexture " + std::to_string(slot)), 1);
  }
}

// Dust in dry weather (below 0.5) for horse detail 2 and 3, following the
// horse's placement in its dust colour.
TEST_F(HorseModelsTest, DustFollowsTheHorse) {
  struct Case {
    float weather;
    int32_t detail;
    bool dust;
  };
  for (const Case c : {Case{0.49f, 2, true}, Case{0.0f, 3, true}, Case{0.5f, 3, false}, Case{0.49f, 1, false},
                       Case{0.2f, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.weather << " " << c.detail);
    RaceDescriptor d = Descriptor(1, 1, c.detail);
    d.weather = c.weather;
    HorseModels set(&d, &renderer, false);
    HorseModel* model = set.Model(0);
    ASSERT_EQ(model->Dust() != nullptr, c.dust);
    if (!c.dust) continue;
    SmokeEmitter* dust = model->Dust();
    EXPECT_EQ(dust->Texture().names[0], std::string("Textures/FX/smoke64.tga"));
    model->SetDustColour(0x123456);
    EXPECT_EQ(dust->DustColour(), 0x123456u);
    EXPECT_EQ(model->DustColour(), 0x123456u);
    model->WorldMatrix().SetRow(3, Vector3(50.0f, 1.0f, -20.0f));
    dust->Update(0.2f);
    ASSERT_GT(dust->LiveCount(), 0u);
    const Particle& p = dust->Particles()[0];
    EXPECT_NEAR(p.position.x, 50.0f, 1.0f);
    EXPECT_NEAR(p.position.z, -20.0f, 1.0f);
  }
}

// The race view draws the horses, their dust and shadows, then deletes the
// set: the renderer must not be left pointing at freed selections or
// materials (its next light change reads the previous selection).
TEST_F(HorseModelsTest, ReleaseAfterDrawingLeavesTheRendererSafe) {
  RaceDescriptor d = Descriptor(4, 2);
  d.weather = 0.1f;
  d.shadowDetail = 2;
  LightSet world;
  world.count = 1;
  {
    HorseModels set(&d, &renderer, true, &world);
    const int32_t animation[3] = {1, 1, 1};
    const int32_t frame[3] = {0, 0, 0};
    set.Model(0)->ShowFrames(animation, frame);
    set.AddToView(0, 0);
    Run(set.ViewChain(0));
    EXPECT_EQ(renderer.CurrentMaterial(), set.Material(0, 3));
    Run(set.Model(0)->ShadowChain());
    EXPECT_EQ(renderer.CurrentMaterial(), &set.Model(0)->ShadowMaterial());
    set.Model(0)->Dust()->Update(0.1f);
    Run(set.Model(0)->Dust()->DrawChain());
    Run(set.ViewChain(0));
    EXPECT_EQ(renderer.CurrentLights(), &set.Lights(HorseModels::kLightsWorld));
  }
  EXPECT_EQ(renderer.CurrentMaterial(), nullptr);
  EXPECT_EQ(renderer.CurrentLights(), nullptr);
  // Next frame: other lights and materials (reads the previous selection).
  LightSelection other;
  other.set = &world;
  other.on[0] = 1;
  MaterialDesc material;
  renderer.Command(GC_SetLights, &other);
  renderer.Command(GC_SetMaterial, &material);

  // The dust alone, drawn last, then gone with its model.
  {
    HorseModels set(&d, &renderer, false, &world);
    set.Model(1)->Dust()->Update(0.1f);
    Run(set.Model(1)->Dust()->DrawChain());
    EXPECT_NE(renderer.CurrentLights(), &other);
  }
  EXPECT_EQ(renderer.CurrentLights(), nullptr);
  renderer.Command(GC_SetLights, &other);
}

// With hardware vertex processing the meshes go into device buffers, the
// scene's copy of their vertices is freed, they still draw, and freeing a
// mesh slot releases its buffers.
TEST_F(HorseModelsTest, HardwareMeshesDrawFromTheirBuffers) {
  renderer.caps.transformAndLighting = 2;
  RaceDescriptor d = Descriptor(1, 1);
  HorseModels set(&d, &renderer, false);
  SceneObject* horse = set.Mesh(kHorseMeshHorse);
  ASSERT_NE(horse, nullptr);
  MeshBuffer* mesh = set.FrameMesh(kHorseMeshHorse, 1, 1, 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_GE(mesh->slot, 0);
  EXPECT_EQ(mesh->vertices, nullptr);
  const int32_t animation[3] = {1, 1, 1};
  const int32_t frame[3] = {1, 1, 1};
  set.Model(0)->ShowFrames(animation, frame);
  set.AddToView(0, 0);
  EXPECT_EQ(Count(Run(set.ViewChain(0)), "DrawMesh"), 3);
  renderer.ClearCalls();
  set.FreeMesh(kHorseMeshRider);
  EXPECT_EQ(set.Mesh(kHorseMeshRider), nullptr);
  // The model no longer draws the freed rider; the horse stays.
  EXPECT_EQ(set.Model(0)->Mesh(HorseModel::kPlaceRiderA), nullptr);
  EXPECT_EQ(set.Model(0)->Mesh(HorseModel::kPlaceRiderB), nullptr);
  EXPECT_EQ(set.Model(0)->Mesh(HorseModel::kPlaceBody), mesh);
  EXPECT_GT(Count(renderer.Calls(), "ReleaseMesh"), 0);
  EXPECT_EQ(set.FrameMesh(kHorseMeshRider, 1, 0, 0), nullptr);
}

// Shadow scenes by shadow detail: the projected mesh from 2, the simple
// blob from 1; their first material modulates, their first element is
// never queued as transparent.
TEST_F(HorseModelsTest, ShadowScenesByDetail) {
  SceneSpec spec = HorseScene({{"Ombre", 1}}, 1);
  spec.textures = {"coat.tga"};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  folder.WriteScene(HorseShadows::kProjectedFile, spec);
  folder.WriteScene(HorseShadows::kSimpleFile, spec);
  for (int32_t detail : {0, 1, 2, 3}) {
    SCOPED_TRACE(detail);
    RaceDescriptor d = Descriptor(1, 1);
    d.shadowDetail = detail;
    HorseShadows shadows(&d, &renderer);
    EXPECT_EQ(shadows.Projected() != nullptr, detail >= 2);
    EXPECT_EQ(shadows.Simple() != nullptr, detail >= 1);
    for (SceneBlock* block : {shadows.Projected(), shadows.Simple()}) {
      if (!block) continue;
      const MaterialDesc* m = block->Object()->Materials()->Material(0);
      EXPECT_EQ(m->stages[0].colourFlags, 17u);
      EXPECT_EQ(m->stages[0].alphaFlags, 20u);
      EXPECT_EQ(m->blendMode, 1);
      const MeshBuffer& mesh = block->Object()->Animation(0)->Level(0)->Module(0)->Element(0, 0)->Mesh();
      EXPECT_EQ(mesh.bufferFlags & MESHFLAG_TRANSPARENT, 0u);
    }
  }
  std::filesystem::remove(std::filesystem::path(folder.dir.path) / HorseShadows::kSimpleFile);
  RaceDescriptor d = Descriptor(1, 1);
  d.shadowDetail = 1;
  LogCapture log;
  HorseShadows shadows(&d, &renderer);
  EXPECT_EQ(shadows.Simple(), nullptr);
  EXPECT_NE(log.text.find("Cheval_Ombre.msh"), std::string::npos);
}

// In a managed block every allocation the set, its models, emitters and
// meshes make is given back: the block reports any that is not.
TEST_F(HorseModelsTest, EverythingGoesBackToTheSetsBlock) {
  const uint32_t savedMode = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    LogCapture log;
    {
      RaceDescriptor d = Descriptor(4, 3);
      d.weather = 0.1f;
      d.shadowDetail = 3;
      HorseModels set(&d, &renderer, true);
      EXPECT_EQ(set.Block()->Mode(), MEMBLOCK_MANAGED);
      EXPECT_STREQ(set.Block()->Name(), "3D Horses");
      const char* names[3] = {"coat.tga", "coat.tga", "coat.tga"};
      for (int32_t i = 0; i < set.TextureCount(); ++i) set.SetTextureLayers(set.Texture(i), names, 1 + i % 3);
      ASSERT_NE(set.GhostModel(2)->Dust(), nullptr);
      ASSERT_NE(set.Model(2)->ShadowChain(), nullptr);
      set.LoadMesh(kHorseMeshWheel, HorseMeshFile(4, 2, kHorseMeshWheel));  // replaces the loaded one
      EXPECT_NE(set.Mesh(kHorseMeshWheel), nullptr);
    }
    EXPECT_EQ(log.text.find("forgot a free"), std::string::npos) << log.text;
  }
  MemoryBlockGlobalMode = savedMode;
}
