// Scene materials, textures and lights as renderer records: the kinds'
// alpha test and blending, stage arguments and operations, sampler flags,
// stage counts, texture records and light sets, within the renderer's
// capabilities.
#include <gtest/gtest.h>

#include "SceneObjectFixtures.h"
#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "scene/LightBlock.h"
#include "scene/MaterialConversion.h"
#include "scene/MaterialSet.h"
#include "scene/RendererFeatures.h"
#include "scene/SceneData.h"
#include "scene/SceneObjectOptions.h"

namespace {

// The recording renderer's capabilities: two stages, every blend mode and
// operation, independent U and V addressing, no cube textures.
RendererFeatures Recording() {
  RecordingGraphic renderer;
  // Recording returns the features by value, so a test can clear bits in its own copy without
  // changing what other tests or rows see.
  return RendererFeatures::Query(&renderer);
}

// Convert fills a fresh MaterialDesc through ConvertSceneMaterial. By default it allows several
// stages, uses stage flags 72 (0x48, which SamplerFlags shows passing into the sampler flags) and
// has no texture table, so no stage gets a texture pointer.
MaterialDesc Convert(const SceneMaterial& material, const RendererFeatures& features,
                     bool multiStage = true, uint32_t stageFlags = 72, TextureDesc* textures = nullptr,
                     int32_t textureCount = 0) {
  MaterialDesc desc;
  ConvertSceneMaterial(material, desc, textures, textureCount, features, multiStage, stageFlags);
  return desc;
}

TEST(MaterialConversion, KindsGiveAlphaTestBlendingDepthAndCulling) {
  struct Case {
    int32_t kind;
    bool alphaTest;
    uint32_t ref;
    int32_t blend, zmode, cull;
  };
  // Kinds 2 to 4 turn on the alpha test, with reference 80 for kind 2 and 1 for the others, and
  // use cull mode 4 instead of 1. Kind 3 alone has depth mode 2. Kinds outside 0..9, such as 10
  // and -1, expect the same record as kinds 0 and 1.
  const Case cases[] = {
      {0, false, 0, 4, 1, 1},   {1, false, 0, 4, 1, 1},  {2, true, 80, 4, 1, 4},
      {3, true, 1, 8, 2, 4},    {4, true, 1, 16, 1, 4},  {5, false, 0, 1, 1, 1},
      {6, false, 0, 2, 1, 1},   {7, false, 0, 32, 1, 1}, {8, false, 0, 64, 1, 1},
      {9, false, 0, 128, 1, 1}, {10, false, 0, 4, 1, 1}, {-1, false, 0, 4, 1, 1},
  };
  const RendererFeatures features = Recording();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Only kind is set, so every other field keeps the constructor's defaults and the rows differ
    // in one input.
    SceneMaterial material(nullptr);
    material.kind = c.kind;
    const MaterialDesc desc = Convert(material, features);
    EXPECT_EQ((desc.flags & MATFLAG_ALPHA_TEST) != 0, c.alphaTest);
    EXPECT_EQ(desc.alphaRef, c.ref);
    EXPECT_EQ(desc.blendMode, c.blend);
    // In every row depth.apply is 3 and the compare is less-or-equal, so across kinds only the
    // depth mode changes.
    EXPECT_EQ(desc.depth.apply, 3);
    EXPECT_EQ(desc.depth.mode, c.zmode);
    EXPECT_EQ(desc.depth.compare, ZCMP_LESS_EQUAL);
    EXPECT_EQ(desc.cullMode, c.cull);
  }

  // A blend mode the renderer lacks becomes alpha blending (depth test only).
  RendererFeatures noAlphaAdd = features;
  // Kind 4 normally blends with mode 16. Here the alpha-add bit is cleared in this copy of the
  // features, and the whole fallback record (blend, depth mode and culling) is checked.
  noAlphaAdd.blendModes &= ~static_cast<uint32_t>(BLEND_ALPHA_ADD);
  SceneMaterial material(nullptr);
  material.kind = 4;
  const MaterialDesc desc = Convert(material, noAlphaAdd);
  EXPECT_EQ(desc.blendMode, BLEND_ALPHA);
  EXPECT_EQ(desc.depth.mode, ZMODE_TEST_ONLY);
  EXPECT_EQ(desc.cullMode, CULL_NONE);
}

TEST(MaterialConversion, StageOperationsAndArguments) {
  struct Case {
    int32_t operation;
    uint32_t colour, alpha;
  };
  // The default arguments (texture, diffuse) give 0x5.
  const Case cases[] = {
      {0, 0x2005, 0x2005}, {1, 0x15, 0x15},   {2, 0x25, 0x15},  {3, 0x45, 0x15},
      {4, 0x85, 0x15},     {5, 0x105, 0x15},  {6, 0x205, 0x15}, {7, 0x405, 0x85},
      {8, 0x805, 0x15},    {9, 0x1005, 0x40000018},
      // Outside 0..9: modulate 2x.
      {12, 0x105, 0x15},   {-3, 0x105, 0x15},
  };
  // Each operation adds one bit above the argument bits 0x5: operation 1 gives 0x10, 2 gives 0x20
  // and so on, doubling to 0x1000 for 9, while 0 gives 0x2000. The alpha flags are mostly 0x15
  // (operation 1's bit with the same arguments). The exceptions are operation 7 at 0x85 and 9 at
  // 0x40000018.
  const RendererFeatures features = Recording();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    SceneMaterial material(nullptr);
    material.stages[0].operation = c.operation;
    const MaterialDesc desc = Convert(material, features);
    EXPECT_EQ(desc.stages[0].colourFlags, c.colour);
    EXPECT_EQ(desc.stages[0].alphaFlags, c.alpha);
  }

  struct Arguments {
    int32_t first, second;
    uint32_t bits;
  };
  // With operation 1 the 0x10 bit is fixed, so only the low argument bits vary between rows. Rows
  // (5, 3) and (-1, 3) both expect 0x4, so those two first arguments convert the same way.
  const Arguments arguments[] = {{0, 4, 0xA}, {2, 1, 0x3}, {5, 3, 0x4}, {1, 9, 0x1}, {-1, 3, 0x4}};
  for (const Arguments& a : arguments) {
    // The trace joins the pair as first times 100 plus second, for example 201 for (2, 1).
    SCOPED_TRACE(a.first * 100 + a.second);
    SceneMaterial material(nullptr);
    material.stages[0].colorArg1 = a.first;
    material.stages[0].colorArg2 = a.second;
    material.stages[0].operation = 1;
    EXPECT_EQ(Convert(material, features).stages[0].colourFlags, 0x10 | a.bits);
  }

  // An operation the renderer lacks modulates.
  RendererFeatures noSmoothAdd = features;
  noSmoothAdd.stageOperations &= ~STAGEOP_ADD_SMOOTH;
  SceneMaterial material(nullptr);
  material.stages[0].operation = 3;
  // The colour flags match operation 4's row (0x85), but the alpha flags are 0x11 rather than that
  // row's 0x15. The fallback therefore changes the alpha arguments too.
  const MaterialDesc desc = Convert(material, noSmoothAdd);
  EXPECT_EQ(desc.stages[0].colourFlags, 0x85u);
  EXPECT_EQ(desc.stages[0].alphaFlags, 0x11u);
}

TEST(MaterialConversion, SecondStageBlendingByCurrentAlphaChangesTheFirst) {
  SceneMaterial material(nullptr);
  material.stageCount = 2;
  material.stages[0].operation = 4;
  material.stages[1].operation = 9;
  const MaterialDesc desc = Convert(material, Recording());
  EXPECT_EQ(desc.stageCount, 2);
  EXPECT_EQ(desc.stages[0].colourFlags, 0x85u);
  // Compared with operation 4 alone (alpha 0x15), the first stage's alpha gains the 0x40000000 bit
  // that also appears in operation 9's alpha flags, and keeps only argument bit 0x1.
  EXPECT_EQ(desc.stages[0].alphaFlags, 0x40000011u);
  // The second stage's default arguments are the texture and the current
  // colour.
  EXPECT_EQ(desc.stages[1].colourFlags, 0x1009u);
  EXPECT_EQ(desc.stages[1].alphaFlags, 0x40000018u);
  // The second record's slot and target stage are both 1, matching its position.
  EXPECT_EQ(desc.stages[1].stageSlot, 1);
  EXPECT_EQ(desc.stages[1].targetStage, 1);
}

TEST(MaterialConversion, SamplerFlags) {
  struct Case {
    int32_t stage;
    bool wrapU, wrapV;
    int32_t texGen;
    bool independentUV, cube;
    uint32_t stageFlags;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, true, false, 0, true, false, 72, 0x448},
      {0, false, true, 0, true, false, 72, 0x848},
      {0, true, false, 0, false, false, 72, 0xC48},
      {0, false, false, 0, false, false, 72, 0x48},
      // Without bit 8 of the stage flags the filter is anisotropic.
      {0, false, false, 0, true, false, 0x40, 0x400040},
      {0, false, false, 0, true, false, 0, 0x400000},
      // The first stage generates no coordinates.
      {0, false, false, 3, true, false, 72, 0x48},
      {1, false, false, 1, true, true, 72, 0x2048},
      {1, false, false, 2, true, true, 72, 0x1048},
      {1, false, false, 3, true, true, 72, 0x4048},
      {1, false, false, 3, true, false, 72, 0x4C48},
      {1, false, false, 7, true, false, 72, 0xC48},
      {1, false, false, 0, true, false, 72, 0x48},
  };
  // wrapU adds 0x400 and wrapV 0x800. Without independent U and V addressing, asking for either
  // wrap sets both (0xC00), but asking for neither adds nothing. When bit 0x8 of the stage flags
  // is clear, 0x400000 appears and only the remaining stage-flag bits pass through.
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    RendererFeatures features = Recording();
    // The feature mask is rebuilt each row, so it holds only the independent-addressing and cube
    // bits that row asks for.
    features.textureFeatures = (c.independentUV ? kFeatureIndependentUV : 0) | (c.cube ? kFeatureCubeTextures : 0);
    SceneMaterial material(nullptr);
    material.stageCount = 2;
    // stageCount 2 makes the second stage exist. Only the chosen stage is changed, and stage 0
    // ignores texCoordGen, as the generation-3 row on stage 0 shows. On stage 1, modes 1, 2 and 3
    // add 0x2000, 0x1000 and 0x4000 with cube support. Without it, mode 3 also gets 0xC00
    // addressing, and mode 7 gets only 0xC00.
    MaterialStage& stage = material.stages[c.stage];
    stage.wrapU = c.wrapU;
    stage.wrapV = c.wrapV;
    stage.texCoordGen = c.texGen;
    EXPECT_EQ(Convert(material, features, true, c.stageFlags).stages[c.stage].samplerFlags, c.expected);
  }
}

TEST(MaterialConversion, StageCountAndTextures) {
  RendererFeatures features = Recording();
  SceneMaterial material(nullptr);
  material.stageCount = 3;
  // The count is the least of the material's count, the record's two stages, one when multiStage
  // is false, and the renderer's textureStages. A material with zero stages gives zero.
  EXPECT_EQ(Convert(material, features).stageCount, 2);
  EXPECT_EQ(Convert(material, features, false).stageCount, 1);
  features.textureStages = 1;
  EXPECT_EQ(Convert(material, features).stageCount, 1);
  features.textureStages = 8;  // a material record holds two stages
  EXPECT_EQ(Convert(material, features).stageCount, 2);
  material.stageCount = 0;
  EXPECT_EQ(Convert(material, features).stageCount, 0);

  // A stage points at the device-slot word of its texture and keeps the index.
  TextureDesc textures[2];
  material.stageCount = 2;
  material.stages[0].textureIndex = 1;
  material.stages[1].textureIndex = 5;
  // Index 1 is inside the two-record table and resolves to textures[1]'s slot word. Index 5 is
  // past the end and leaves a null pointer. spare[0] keeps the index in both cases.
  const MaterialDesc desc = Convert(material, features, true, 72, textures, 2);
  EXPECT_EQ(desc.stages[0].texture, &textures[1].slot);
  EXPECT_EQ(desc.stages[0].spare[0], 1);
  EXPECT_EQ(desc.stages[1].texture, nullptr);
  EXPECT_EQ(desc.stages[1].spare[0], 5);
  EXPECT_EQ(desc.stages[0].lodBias, 0.0f);
}

TEST(MaterialSet, TextureRecords) {
  SceneData scene(nullptr);
  SceneTexture* plain = scene.GetTexture(scene.AddTexture("plain", 0));
  plain->SetFrameCount(2);
  plain->SetFrame(0, "a0.tga");
  plain->SetFrame(1, "a1.tga");
  SceneTexture* cube = scene.GetTexture(scene.AddTexture("cube", 0));
  cube->SetFrameCount(1);
  cube->SetFrame(0, "sky.tga");
  cube->SetFlag(1);
  scene.AddTexture("unset", 0);  // never given a frame: "Null.tga"
  scene.AddMaterial("m");

  RecordingGraphic renderer;
  RendererFeatures features = RendererFeatures::Query(&renderer);
  struct Case {
    int32_t format, detail;
    bool mipmaps, cubeFeature;
    int32_t expectedFormat;
    uint32_t plainFlags, cubeFlags;
  };
  const Case cases[] = {
      {16, 0, true, true, 16, 0x2030001, 0x2030201},
      {1, 1, false, true, 1, 0x2020000, 0x2020200},
      {32, 2, true, false, 1, 0x2010001, 0x2010001},
      {4, 3, false, false, 1, 0x2000000, 0x2000000},
      {16, -1, false, false, 16, 0x2000000, 0x2000000},
  };
  // The third byte of the flags follows the detail: 0 gives 3, 1 gives 2, 2 gives 1, and 3 or -1
  // give 0. Mipmaps add 0x1. The flagged texture adds 0x200 only when cube textures are reported.
  // Formats 16 and 1 are kept, while 32 and 4 become 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    SceneObjectOptions options;
    options.textureFormat = c.format;
    options.textureDetail = c.detail;
    options.mipmaps = c.mipmaps;
    features.textureFeatures = c.cubeFeature ? kFeatureCubeTextures : 0;
    // Each row builds a new set over the same scene, so all three texture records and the one
    // material are derived again under that row's options.
    MaterialSet set(nullptr, &renderer, &scene);
    ASSERT_TRUE(set.Build(options, features));
    ASSERT_EQ(set.TextureCount(), 3);
    ASSERT_EQ(set.MaterialCount(), 1);
    EXPECT_EQ(set.Texture(0)->format, c.expectedFormat);
    EXPECT_EQ(set.Texture(0)->flags, c.plainFlags);
    EXPECT_EQ(set.Texture(1)->flags, c.cubeFlags);
    // After Build the device-slot word is -1.
    EXPECT_EQ(set.Texture(0)->slot, -1);
  }

  SceneObjectOptions options;
  MaterialSet set(nullptr, &renderer, &scene);
  ASSERT_TRUE(set.Build(options, features));
  // With default options the plain texture's two frames become two layers, in the same order as
  // the frames.
  EXPECT_EQ(set.Texture(0)->layerCount, 2);
  EXPECT_STREQ(set.Texture(0)->nameList[0], "a0.tga");
  EXPECT_STREQ(set.Texture(0)->nameList[1], "a1.tga");
  EXPECT_EQ(set.Texture(2)->layerCount, 1);
  EXPECT_STREQ(set.Texture(2)->nameList[0], "Null.tga");

  // The chains: {1}, per texture {no progress} {load}, {2}.
  std::vector<int32_t> ops;
  // Each chain is walked through next pointers until a null pointer, collecting op codes.
  for (GraphicCommand* c = set.UploadChain(); c; c = c->next) ops.push_back(c->op);
  EXPECT_EQ(ops, (std::vector<int32_t>{1, 0, 3, 0, 3, 0, 3, 2}));
  ops.clear();
  for (GraphicCommand* c = set.ReleaseChain(); c; c = c->next) ops.push_back(c->op);
  EXPECT_EQ(ops, (std::vector<int32_t>{1, 0, 6, 0, 6, 0, 6, 2}));
  // Indexing the returned pointer shows the upload records sit in one array. Record 2, the first
  // texture's load, carries that texture record as its data.
  EXPECT_EQ(set.UploadChain()[2].data, set.Texture(0));
}

TEST(LightBlock, SceneLightsBecomeTheFirstSet) {
  SceneData scene(nullptr);
  ASSERT_TRUE(scene.SetLightCount(5));
  // Types 1, 2 and 3 map to point, spot and directional lights. Type 7 maps to 0, with no position
  // or direction. The fifth light is the one that does not fit.
  const int32_t types[] = {1, 2, 3, 7, 1};
  for (int32_t i = 0; i < 5; ++i) {
    SceneLight* light = scene.GetLight(i);
    light->SetType(types[i]);
    light->SetPosition(Vector3(1.0f + i, 2, 3));
    light->SetDirection(Vector3(0, -1, 0));
    light->SetDiffuse(Vector3(0.5f, 0.25f, 0.125f));
    light->SetAmbient(Vector3(0.1f, 0.2f, 0.3f));
    light->SetSpecular(Vector3(0.7f, 0.8f, 0.9f));
  }
  // LogCapture collects log text from here on, so the truncation message can be searched for.
  LogCapture log;
  LightBlock block;
  block.Build(&scene);
  // Only four lights fit a set.
  EXPECT_NE(log.text.find("the first 4 are used"), std::string::npos);
  EXPECT_EQ(block.sets[0].count, 4);
  // The leftover fifth light does not spill into the second set, which stays empty.
  EXPECT_EQ(block.sets[1].count, 0);
  const Light* lights = block.sets[0].lights;
  EXPECT_EQ(lights[0].type, LIGHT_POINT);
  EXPECT_EQ(lights[0].position[0], 1.0f);
  EXPECT_EQ(lights[0].direction[1], 0.0f);  // a point light has no direction
  EXPECT_EQ(lights[1].type, LIGHT_SPOT);
  EXPECT_EQ(lights[1].position[0], 2.0f);
  EXPECT_EQ(lights[1].direction[1], -1.0f);
  EXPECT_EQ(lights[2].type, LIGHT_DIRECTIONAL);
  EXPECT_EQ(lights[2].position[0], 0.0f);  // a directional light has no position
  EXPECT_EQ(lights[2].direction[1], -1.0f);
  EXPECT_EQ(lights[3].type, 0);
  EXPECT_EQ(lights[3].position[0], 0.0f);
  EXPECT_EQ(lights[3].direction[1], 0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lights[i].diffuse[0], 0.5f);
    EXPECT_EQ(lights[i].ambient[2], 0.3f);
    EXPECT_EQ(lights[i].specular[1], 0.8f);
    // This test never sets range, falloff or attenuation, so these values come from the block:
    // range 100, falloff 1, and attenuation 1, 0, 0.
    EXPECT_EQ(lights[i].range, 100.0f);
    EXPECT_EQ(lights[i].falloff, 1.0f);
    EXPECT_EQ(lights[i].attenuation[0], 1.0f);
    EXPECT_EQ(lights[i].attenuation[1], 0.0f);
    EXPECT_EQ(lights[i].attenuation[2], 0.0f);
  }
}

}  // namespace
