// Material kits: one material per animation of the scene, with the render
// record and areas of its first element, the kit's render states, name
// search, dithering, and what an unreadable file gives.
#include "DisplayTestSupport.h"
#include "KitSceneFiles.h"
#include "display/MaterialKit.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "tests/core/LogCapture.h"

namespace {

struct MaterialKitTest : EngineFixture {
  ScratchDir dir;

  // font.tga (4 x 4) for material m0 and icons.tga (2 x 2) for m1.
  std::string WriteMenuScene(const std::vector<SheetAnimation>& animations) {
    WriteWholeFile(dir / "font.tga", TgaBytes(4, 4));
    WriteWholeFile(dir / "icons.tga", TgaBytes(2, 2));
    WriteWholeFile(dir / "menu.msh", WriteSheetScene({dir / "font.tga", dir / "icons.tga"}, animations));
    return dir / "menu.msh";
  }
};

}  // namespace

TEST_F(MaterialKitTest, EveryAnimationBecomesAMaterialOfItsFirstElement) {
  const std::string file = WriteMenuScene({{"font", QuarterUvs(), 0},
                                           {"icons", {{0.0f, 0.0f}, {1.0f, 1.0f}}, 1},
                                           {"font", {{0.0f, 0.0f}, {0.25f, 0.25f}}, 0}});
  MaterialKit* kit = engine.NewMaterialKit(file.c_str());
  ASSERT_NE(kit, nullptr);
  EXPECT_TRUE(kit->IsLoaded());
  EXPECT_EQ(kit->Slot(), 0);
  EXPECT_EQ(engine.KitCount(), 1);
  ASSERT_EQ(kit->MaterialCount(), 3);
  // Loading puts nothing on the device.
  EXPECT_TRUE(renderer.Calls().empty());

  // Names are compared byte for byte; the first of two equal names wins.
  Material* font = kit->FindMaterial("font");
  EXPECT_EQ(font, kit->GetMaterial(0));
  EXPECT_EQ(kit->FindMaterial("icons"), kit->GetMaterial(1));
  EXPECT_EQ(kit->FindMaterial("Font"), nullptr);
  EXPECT_EQ(kit->FindMaterial("fon"), nullptr);
  EXPECT_EQ(kit->FindMaterial(nullptr), nullptr);
  EXPECT_EQ(kit->GetMaterial(3), nullptr);
  EXPECT_EQ(font->Kit(), kit);

  // The render record is the scene material the element draws with.
  MaterialSet* set = kit->Scene()->Materials();
  ASSERT_EQ(set->MaterialCount(), 2);
  EXPECT_EQ(font->RenderRecord(), set->Material(0));
  EXPECT_EQ(kit->GetMaterial(1)->RenderRecord(), set->Material(1));

  // Eight vertices make four areas; codes 0 to 3 show them, the rest area 0.
  ASSERT_EQ(font->AreaCount(), 4);
  for (uint32_t code = 0; code < 256; ++code)
    EXPECT_EQ(font->GetArea(code), font->AreaAt(code < 4 ? code : 0)) << code;
  const Area* last = font->AreaAt(3);
  EXPECT_FLOAT_EQ(last->leftU, 0.5f);
  EXPECT_FLOAT_EQ(last->topV, 0.5f);
  EXPECT_FLOAT_EQ(last->rightU, 1.0f);
  EXPECT_FLOAT_EQ(last->bottomV, 0.0f);
  // Half the texture is half a pixel wide until the map size is given.
  EXPECT_FLOAT_EQ(last->width, 0.5f);
  font->SetMapSize(256.0f, 256.0f);
  EXPECT_FLOAT_EQ(last->width, 128.0f);
  EXPECT_FLOAT_EQ(last->height, 128.0f);
  EXPECT_EQ(kit->GetMaterial(1)->AreaCount(), 1);
  EXPECT_FLOAT_EQ(kit->GetMaterial(2)->AreaAt(0)->du, 0.25f);

  // Kit materials draw without the depth buffer, alpha reference 1; the
  // textures lose their mip building and the other cleared flags.
  for (int32_t i = 0; i < set->MaterialCount(); ++i) {
    EXPECT_EQ(set->Material(i)->depth.mode, ZMODE_OFF);
    EXPECT_EQ(set->Material(i)->depth.apply, ZAPPLY_MODE);
    EXPECT_EQ(set->Material(i)->alphaRef, 1u);
  }
  for (int32_t i = 0; i < set->TextureCount(); ++i) {
    EXPECT_EQ(set->Texture(i)->flags & 0xC09u, 0u);
    EXPECT_EQ(set->Texture(i)->flags & TEXFLAG_DITHER, 0u);
  }
  // Each material's texture record is the one its render record names.
  EXPECT_EQ(font->TextureRecord(), set->Texture(0));
  EXPECT_EQ(kit->GetMaterial(1)->TextureRecord(), set->Texture(1));

  // The textures go up with the first acquire.
  kit->Acquire(&renderer);
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"CreateTexture 0 4x4", "UploadTexture 0",
                                                        "CreateTexture 1 2x2", "UploadTexture 1"}));
}

TEST_F(MaterialKitTest, CoordinatesOfWiderVerticesAreFoundLast) {
  // A vertex with a normal is 36 bytes; its (u, v) pair is its last 8.
  SheetAnimation lit{"lit", QuarterUvs(), 0, 7};
  MaterialKit* kit = engine.NewMaterialKit(WriteMenuScene({lit}).c_str());
  ASSERT_EQ(kit->MaterialCount(), 1);
  Material* material = kit->GetMaterial(0);
  ASSERT_EQ(material->AreaCount(), 4);
  EXPECT_FLOAT_EQ(material->AreaAt(2)->leftU, 0.0f);
  EXPECT_FLOAT_EQ(material->AreaAt(2)->topV, 0.5f);
  EXPECT_FLOAT_EQ(material->AreaAt(3)->rightU, 1.0f);
  EXPECT_FLOAT_EQ(material->AreaAt(3)->bottomV, 0.0f);
}

TEST_F(MaterialKitTest, DitheringMarksEveryTextureOnce) {
  MaterialKit* kit = engine.NewMaterialKit(WriteMenuScene({{"font", QuarterUvs(), 0}}).c_str());
  MaterialSet* set = kit->Scene()->Materials();
  auto dithered = [&] {
    int n = 0;
    for (int32_t i = 0; i < set->TextureCount(); ++i) n += (set->Texture(i)->flags & TEXFLAG_DITHER) != 0;
    return n;
  };
  kit->SetDithering();
  kit->SetDithering();
  EXPECT_TRUE(kit->IsDithered());
  EXPECT_EQ(dithered(), 2);
  kit->ClearDithering();
  EXPECT_FALSE(kit->IsDithered());
  EXPECT_EQ(dithered(), 0);
  // Clearing an undithered kit leaves a flag set by someone else alone.
  set->Texture(0)->flags |= TEXFLAG_DITHER;
  kit->ClearDithering();
  EXPECT_EQ(dithered(), 1);
}

TEST_F(MaterialKitTest, UnreadableFileGivesAKitWithoutMaterials) {
  LogCapture log;
  WriteWholeFile(dir / "broken.msh", std::string("not a scene file"));
  for (const std::string& name : {dir / "missing.msh", dir / "broken.msh"}) {
    MaterialKit* kit = engine.NewMaterialKit(name.c_str());
    ASSERT_NE(kit, nullptr) << name;
    EXPECT_TRUE(kit->IsLoaded());
    EXPECT_EQ(kit->MaterialCount(), 0);
    EXPECT_EQ(kit->FindMaterial("font"), nullptr);
    // A second load of a kit is refused.
    EXPECT_EQ(kit->Load(name.c_str()), 0);
    kit->Acquire(&renderer);
    kit->Release(&renderer);
    engine.DeleteKit(kit);
  }
  EXPECT_NE(log.text.find("missing.msh"), std::string::npos);
  EXPECT_NE(log.text.find("broken.msh"), std::string::npos);
  EXPECT_EQ(engine.KitCount(), 0);
}

TEST_F(MaterialKitTest, FullPoolGivesNoKit) {
  const std::string file = WriteMenuScene({{"font", QuarterUvs(), 0}});
  for (int i = 0; i < 8; ++i) ASSERT_NE(engine.NewMaterialKit(file.c_str()), nullptr);
  LogCapture log;
  EXPECT_EQ(engine.NewMaterialKit(file.c_str()), nullptr);
  EXPECT_EQ(engine.NewMeshKit(file.c_str(), 0), nullptr);
  EXPECT_EQ(log.lines, 2);
  EXPECT_EQ(engine.KitCount(), 8);
}
