// A material's texture requests on the recording renderer: pictures loaded
// into the device texture or only into the staging pixels, pixels read back,
// and videos played into the texture.
#include "DisplayTestSupport.h"
#include "KitSceneFiles.h"
#include "display/MaterialKit.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "tests/core/LogCapture.h"

namespace {

struct TextureRequestTest : EngineFixture {
  ScratchDir dir;
  MaterialKit* kit = nullptr;
  Material* material = nullptr;
  TextureDesc* record = nullptr;

  void SetUp() override {
    EngineFixture::SetUp();
    WriteWholeFile(dir / "font.tga", TgaBytes(4, 4, 0xFF808080u));
    WriteWholeFile(dir / "other.tga", TgaBytes(2, 2, 0x80112233u));
    WriteWholeFile(dir / "menu.msh", WriteSheetScene({dir / "font.tga"}, {{"font", QuarterUvs(), 0}}));
    kit = engine.NewMaterialKit((dir / "menu.msh").c_str());
    ASSERT_NE(kit, nullptr);
    material = kit->GetMaterial(0);
    ASSERT_NE(material, nullptr);
    record = material->TextureRecord();
    ASSERT_EQ(record, kit->Scene()->Materials()->Texture(0));
    renderer.ClearCalls();
  }

  std::string RecordName() const { return record->nameList ? record->nameList[0] : "(none)"; }
};

}  // namespace

TEST_F(TextureRequestTest, TemporaryPictureIsReadBackWithoutTouchingTheDevice) {
  material->LoadTextureTemp((dir / "other.tga").c_str());
  EXPECT_TRUE(renderer.Calls().empty());
  // The record takes the picture's size and pixels and keeps its own name.
  EXPECT_EQ(record->pictureWidth, 2);
  EXPECT_EQ(record->pictureHeight, 2);
  EXPECT_EQ(RecordName(), dir / "font.tga");
  EXPECT_EQ(record->nameList, record->names);
  EXPECT_EQ(record->layerCount, 1);
  EXPECT_EQ(material->GetTexturePixel(1, 1), 0x80112233u);
  EXPECT_EQ(material->GetTexturePixel(0, 0), 0x80112233u);
  // Outside the picture the pixel reads 0.
  EXPECT_EQ(material->GetTexturePixel(2, 0), 0u);
  EXPECT_EQ(material->GetTexturePixel(-1, 0), 0u);

  // The kit's own picture comes back with the next upload.
  kit->Acquire(&renderer);
  EXPECT_EQ(record->pictureWidth, 4);
  EXPECT_EQ(material->GetTexturePixel(3, 3), 0xFF808080u);
}

TEST_F(TextureRequestTest, PictureGoesIntoTheDeviceTextureOfAnAcquiredKit) {
  LogCapture log;
  // Not acquired: the device has no texture to put it in.
  material->LoadTexture((dir / "other.tga").c_str());
  EXPECT_TRUE(renderer.Calls().empty());
  EXPECT_EQ(log.lines, 1);

  kit->Acquire(&renderer);
  renderer.ClearCalls();
  material->LoadTexture((dir / "other.tga").c_str());
  // The existing device texture gets the new picture; the record is as it
  // was (the copy that named the picture is dropped).
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"UploadTexture 0"});
  EXPECT_EQ(record->slot, 0);
  EXPECT_EQ(record->pictureWidth, 4);
  EXPECT_EQ(RecordName(), dir / "font.tga");
  kit->Release(&renderer);
  EXPECT_EQ(renderer.Calls().back(), "ReleaseTexture 0");
}

TEST_F(TextureRequestTest, VideoPlaysIntoTheMaterialsTexture) {
  material->OpenVideo("intro.avi");
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"OpenVideo intro.avi"});
  EXPECT_EQ(engine.VideoRecord()->texture, record);
}

TEST(TextureRequestsWithoutKit, DoNothing) {
  TestMaterial loose({{8, 8}});
  LogCapture log;
  EXPECT_EQ(loose.material.TextureRecord(), nullptr);
  loose.material.LoadTexture("a.tga");
  loose.material.LoadTextureTemp("a.tga");
  EXPECT_EQ(loose.material.GetTexturePixel(0, 0), 0u);
  EXPECT_EQ(loose.material.OpenVideo("a.avi"), 0);
  EXPECT_EQ(log.lines, 4);
}
