// The upload's box scaler: exact copies and whole reductions, enlargements
// whose boxes reach past the edge (mirrored or wrapped), the ordered dither
// to 16-bit formats, and the texture flags that choose them on the
// renderer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/TextureDesc.h"
#include "render/glstate/GlTextureFormats.h"
#include "render/picture/TgaCodec.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using glstate::BoxScale;
using glstate::BoxScaleOptions;

TEST(BoxScale, CopiesReducesAndEnlargesWithItsEdges) {
  const std::vector<uint32_t> four = {0xFF000000u, 0xFF204060u, 0x80FFFFFFu, 0x00000010u};
  std::vector<uint32_t> out(4);
  BoxScale(four.data(), 2, 2, out.data(), 2, 2);
  EXPECT_EQ(out, four);
  BoxScale(four.data(), 2, 2, out.data(), 1, 1);
  // Red (0+32+255+0)/4 = 71.75, green 79.75, blue 91.75, alpha 159.5.
  EXPECT_EQ(out[0], 0xA048505Cu);

  // Black then white, doubled: the first box reaches half a source pixel
  // past the left edge, where the mirror finds black again and the wrap
  // finds the white of the far side.
  const std::vector<uint32_t> row = {0xFF000000u, 0xFFFFFFFFu};
  std::vector<uint32_t> wide(4);
  BoxScale(row.data(), 2, 1, wide.data(), 4, 1);
  EXPECT_EQ(wide[0], 0xFF000000u);
  EXPECT_EQ(wide[1], 0xFF404040u);
  EXPECT_EQ(wide[2], 0xFFBFBFBFu);
  EXPECT_EQ(wide[3], 0xFFFFFFFFu);
  BoxScaleOptions wrap;
  wrap.mirror = false;
  BoxScale(row.data(), 2, 1, wide.data(), 4, 1, wrap);
  EXPECT_EQ(wide[0], 0xFF404040u);
  EXPECT_EQ(wide[3], 0xFFBFBFBFu);
}

TEST(BoxScale, DithersToSixteenBitFormats) {
  // Grey 0x80 lies between two 5-bit levels (15.56 of 31): the dither mixes
  // them so that the average stays; without it every pixel is the same.
  const std::vector<uint32_t> grey(64, 0xFF808080u);
  std::vector<uint32_t> out(64);
  BoxScale(grey.data(), 8, 8, out.data(), 8, 8);
  EXPECT_EQ(std::set<uint32_t>(out.begin(), out.end()).size(), 1u);
  BoxScaleOptions dither;
  dither.ditherFormat = TEXFMT_RGB565;
  BoxScale(grey.data(), 8, 8, out.data(), 8, 8, dither);
  int32_t upper = 0;
  for (uint32_t p : out) {
    const uint32_t red = p >> 16 & 0xFF;
    const uint32_t level = (red * 31 + 127) / 255;
    ASSERT_TRUE(level == 15 || level == 16) << std::hex << p;
    // Written as the 8-bit value of the level.
    EXPECT_EQ(red, (level * 255 + 15) / 31);
    upper += level == 16;
    // Green has 6 bits: 31.62 of 63 -> 31 or 32.
    const uint32_t green = p >> 8 & 0xFF;
    EXPECT_TRUE((green * 63 + 127) / 255 == 31 || (green * 63 + 127) / 255 == 32);
    EXPECT_EQ(p >> 24, 0xFFu) << "565 has no alpha to dither";
  }
  EXPECT_EQ(upper, 36) << "9 of every 16 pixels take the upper level";
}

TEST(BoxScale, TheDitherFlagReachesTheTexture) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Rig rig(16, 16);
  const std::vector<uint32_t> words(64, 0xFF808080u);
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), 8, 8, 0, false, bytes);
  const std::string path = dir / "grey.tga";
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  const char* names[] = {path.c_str()};
  for (bool dithered : {false, true}) {
    TextureDesc t;
    t.SetNames(names, 1);
    t.format = TEXFMT_RGB565;
    if (dithered) t.flags |= TEXFLAG_DITHER;
    rig->Command(GC_LoadTexture, &t);
    ASSERT_NE(t.slot, -1);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    ASSERT_TRUE(rig->Device().ReadTexture(rig->TextureOfSlot(t.slot), &w, &h, &texels));
    const size_t values = std::set<uint32_t>(texels.begin(), texels.end()).size();
    if (dithered)
      EXPECT_GT(values, 1u);
    else
      EXPECT_EQ(values, 1u);
    rig->Command(GC_ReleaseTexture, &t);
  }
}
