// Texture commands: pictures load into the staging pixels, layers blend over
// the first picture, a pre-made mip level clears the skip, pixels read back
// from the top-left corner, a layer that cannot be read is left out, and
// release frees the slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/RecordingGraphic.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/PictureFiles.h"

namespace {

struct TextureCommandTest : testing::Test {
  ScratchDir dir;
  RecordingGraphic renderer;
  std::vector<std::string> names;
  std::vector<const char*> pointers;

  void Name(TextureDesc& texture, std::initializer_list<const char*> files) {
    names.clear();
    for (const char* f : files) names.push_back(dir / f);
    pointers.clear();
    for (const std::string& n : names) pointers.push_back(n.c_str());
    texture.SetNames(pointers.data(), static_cast<int>(pointers.size()));
  }
};

}  // namespace

TEST_F(TextureCommandTest, LoadCreatesOnceAndUploadsEachTime) {
  // 4 x 2, bottom row first: the top-left pixel is word 4.
  WriteWholeFile(dir / "wall.tga", Tga32(4, 2, {1, 2, 3, 4, 0xFF0000AAu, 6, 7, 8}));
  TextureDesc texture;
  Name(texture, {"wall.tga"});
  renderer.Command(GC_LoadTexture, &texture);
  renderer.Command(GC_LoadTexture, &texture);
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"CreateTexture 0 4x2", "UploadTexture 0",
                                                        "UploadTexture 0"}));
  EXPECT_EQ(texture.pictureWidth, 4);
  EXPECT_EQ(texture.pictureHeight, 2);
  EXPECT_EQ(texture.mipCount, 3);
  EXPECT_EQ(texture.pixels, renderer.StagingPixels());
  EXPECT_EQ(texture.flags & TEXFLAG_MIPS_FROM_NAMES, 0u);

  TexturePixelRequest read{&texture, 0, 0, 0x12345678u};
  renderer.Command(GC_GetTexturePixel, &read);
  EXPECT_EQ(read.result, 0xFF0000AAu);
  read.x = 4;  // outside: the result stays
  read.result = 0x12345678u;
  renderer.Command(GC_GetTexturePixel, &read);
  EXPECT_EQ(read.result, 0x12345678u);

  renderer.ClearCalls();
  texture.spare = 9;
  renderer.Command(GC_ReleaseTexture, &texture);
  renderer.Command(GC_ReleaseTexture, &texture);  // no slot any more: nothing
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"ReleaseTexture 0"});
  EXPECT_EQ(texture.slot, -1);
  EXPECT_EQ(texture.spare, 0);
}

TEST_F(TextureCommandTest, PixelReadsNeedAPicture) {
  TextureDesc target;  // names no file: a render target, say
  TexturePixelRequest read{&target, 0, 0, 0x12345678u};
  renderer.Command(GC_GetTexturePixel, &read);
  EXPECT_EQ(read.result, 0x12345678u);
  renderer.Command(GC_LoadTexture, &target);
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"CreateTexture 0 1x1", "UploadTexture 0"}));
  renderer.Command(GC_GetTexturePixel, nullptr);
}

TEST_F(TextureCommandTest, LayersBlendOverTheFirstPicture) {
  WriteWholeFile(dir / "base.tga", TgaFilled(2, 2, 0xFF000000u));
  // An opaque white layer over the left column only.
  WriteWholeFile(dir / "layer.tga", Tga32(2, 2, {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0}));
  TextureDesc texture;
  Name(texture, {"base.tga", "layer.tga"});
  renderer.Command(GC_ReloadTexture, &texture);
  EXPECT_TRUE(renderer.Calls().empty());  // reload touches no device texture
  EXPECT_EQ(texture.pixels[0], 0xFFFEFEFEu);  // 255 x 255 / 256 rounds down
  EXPECT_EQ(texture.pixels[1], 0xFF000000u);
  EXPECT_NE(texture.flags & TEXFLAG_MIPS_FROM_NAMES, 0u);
  // Colourising is asked per name.
  texture.colourize[0][0] = 240.0f;
  texture.colourize[0][1] = 1.0f;
  texture.colourize[0][2] = 1.0f;  // black (blue 0) then has lightness 0.5
  renderer.Command(GC_ReloadTexture, &texture);
  EXPECT_EQ(texture.pixels[1], 0xFF0000FFu);
  // A cube keeps its names as faces.
  TextureDesc cube;
  Name(cube, {"base.tga", "layer.tga"});
  cube.flags = TEXFLAG_CUBE;
  renderer.Command(GC_ReloadTexture, &cube);
  EXPECT_EQ(cube.flags & TEXFLAG_MIPS_FROM_NAMES, 0u);
}

TEST_F(TextureCommandTest, PreMadeLevelClearsTheSkip) {
  WriteWholeFile(dir / "stone.tga", TgaFilled(16, 16, 0xFF111111u));
  TextureDesc texture;
  Name(texture, {"stone.tga"});
  texture.SetMipSkip(1);
  renderer.Command(GC_LoadTexture, &texture);
  EXPECT_EQ(texture.MipSkip(), 1);
  EXPECT_EQ(renderer.Calls()[0], "CreateTexture 0 8x8");  // the skip halves the device size
  renderer.Command(GC_ReleaseTexture, &texture);

  WriteWholeFile(dir / "stone_mip_1.tga", TgaFilled(8, 8, 0xFF222222u));
  renderer.ClearCalls();
  renderer.Command(GC_LoadTexture, &texture);
  EXPECT_EQ(texture.MipSkip(), 0);
  EXPECT_EQ(texture.pictureWidth, 8);
  EXPECT_EQ(texture.pixels[0], 0xFF222222u);
  EXPECT_EQ(renderer.Calls()[0], "CreateTexture 1 8x8");
}

TEST_F(TextureCommandTest, NoPictureAtAllLoadsNothing) {
  StartDirectoryIn start(dir.path);  // no "null.tga" here
  TextureDesc texture;
  Name(texture, {"missing.tga"});
  LogCapture log;
  renderer.Command(GC_LoadTexture, &texture);
  EXPECT_TRUE(renderer.Calls().empty());
  EXPECT_EQ(texture.slot, -1);
  EXPECT_EQ(texture.pixels, nullptr);
  EXPECT_NE(log.text.find("missing.tga"), std::string::npos);
}

// A layer that cannot be read is left out and the others still make the
// texture: a missing later layer is not replaced by the fallback picture,
// and a missing first layer leaves the next one, laid over the fallback's
// colour, at its own size (the log names what was missing).
TEST_F(TextureCommandTest, ALayerThatCannotBeReadIsLeftOut) {
  StartDirectoryIn start(dir.path);
  WriteWholeFile(dir / "null.tga", TgaFilled(1, 1, 0xFF808080u));
  WriteWholeFile(dir / "base.tga", TgaFilled(2, 2, 0xFF000000u));
  WriteWholeFile(dir / "layer.tga", Tga32(2, 2, {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0}));
  const struct {
    std::initializer_list<const char*> names;
    uint32_t left, right;
    int32_t width;
  } cases[] = {
      {{"base.tga", "missing.tga", "layer.tga"}, 0xFFFEFEFEu, 0xFF000000u, 2},
      {{"missing.tga", "layer.tga"}, 0xFFFEFEFEu, 0xFF808080u, 2},
      {{"missing.tga"}, 0xFF808080u, 0xFF808080u, 1},
  };
  for (const auto& c : cases) {
    TextureDesc texture;
    Name(texture, c.names);
    renderer.Command(GC_ReloadTexture, &texture);
    ASSERT_NE(texture.pixels, nullptr);
    EXPECT_EQ(texture.pictureWidth, c.width) << c.names.size();
    EXPECT_EQ(texture.pixels[0], c.left) << c.names.size();
    if (c.width > 1) {
      EXPECT_EQ(texture.pixels[1], c.right) << c.names.size();
    }
  }
  // Without the fallback picture either, the next layer is the picture.
  std::filesystem::remove(dir / "null.tga");
  TextureDesc texture;
  Name(texture, {"missing.tga", "layer.tga"});
  LogCapture log;
  renderer.Command(GC_ReloadTexture, &texture);
  ASSERT_NE(texture.pixels, nullptr);
  EXPECT_EQ(texture.pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(texture.pixels[1], 0u);
  EXPECT_NE(log.text.find("missing.tga"), std::string::npos);
}
