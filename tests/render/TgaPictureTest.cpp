// Loading, searching, saving and querying TGA pictures, and what the loader
// does with files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "render/picture/PackedPicture.h"
#include "render/picture/PictureNames.h"
#include "render/picture/TgaPicture.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/PictureFiles.h"

namespace {

// Loads go into a 1024-word buffer prefilled with 0x5A5A5A5A, so any word a load did not write
// still holds that value and tests can see exactly how far a picture reached.
struct TgaPictureTest : testing::Test {
  ScratchDir dir;
  TgaPicture picture;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(1024, 0x5A5A5A5Au);

  std::string Path(const char* name) { return dir / name; }
  void Write(const char* name, const std::string& bytes) { WriteWholeFile(Path(name), bytes); }
  bool Load(const char* name, PictureInfo* info = nullptr, int32_t* level = nullptr) {
    // The 0 makes the path be used as given, where the header tests pass 1 for names relative to
    // the start directory; the size passed is in words, not bytes.
    return picture.Load(Path(name).c_str(), 0, pixels.data(), pixels.size(), info, level);
  }
};

}  // namespace

// Pixels land in file order, bottom row first, each packed with blue in the low byte: bytes 01 02
// 03 give 0xFF030201.
TEST_F(TgaPictureTest, DepthsExpandToArgbWords) {
  // 24-bit 2 x 2: blue, green, red bytes; alpha 0xFF.
  Write("rgb.tga", TgaBytes(2, 2, 24, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12)));
  PictureInfo info;
  ASSERT_TRUE(Load("rgb.tga", &info));
  EXPECT_EQ(pixels[0], 0xFF030201u);
  EXPECT_EQ(pixels[3], 0xFF0C0B0Au);
  EXPECT_EQ(info.bitDepth, 24);
  // 16-bit with every colour bit set: each channel 0xF8, alpha 0xFF.
  Write("hi.tga", TgaBytes(1, 1, 16, std::string("\xFF\x7F", 2)));
  ASSERT_TRUE(Load("hi.tga"));
  EXPECT_EQ(pixels[0], 0xFFF8F8F8u);
  // The top bit of a 16-bit pixel is ignored.
  Write("top.tga", TgaBytes(1, 1, 16, std::string("\x00\x80", 2)));
  ASSERT_TRUE(Load("top.tga"));
  EXPECT_EQ(pixels[0], 0xFF000000u);
}

TEST_F(TgaPictureTest, PixelOperationEdgeCases) {
  uint32_t white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  // The average of two 0xFF bytes comes out as 0xFC, not 0xFF, in every channel including alpha.
  TgaPicture::HalveWidth(white, 2, 1);
  EXPECT_EQ(white[0], 0xFCFCFCFCu);
  // (0, 0) is the top-left corner: the first word of the last stored row.
  const uint32_t four_by_two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The word index is (height - 1 - y) * width + x: (0, 0) gives 1 * 4 + 0, word 4, value 5; (3,
  // 1) gives word 3, value 4.
  EXPECT_EQ(TgaPicture::GetPixel(four_by_two, 0, 0, 4, 2), 5u);
  EXPECT_EQ(TgaPicture::GetPixel(four_by_two, 3, 1, 4, 2), 4u);
  // Coordinates past either edge, negative ones included, give 0 instead of a word from the array.
  EXPECT_EQ(TgaPicture::GetPixel(four_by_two, 4, 0, 4, 2), 0u);
  EXPECT_EQ(TgaPicture::GetPixel(four_by_two, 0, -1, 4, 2), 0u);
  // Edge copy: second row and column from the first, second-to-last from the last.
  uint32_t grid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  TgaPicture::CopyEdges(grid, 4, 4);
  const uint32_t copied[16] = {1, 1, 4, 4, 1, 1, 4, 4, 13, 13, 16, 16, 13, 13, 16, 16};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(grid[i], copied[i]) << i;
  uint32_t small[4] = {1, 2, 3, 4};
  TgaPicture::CopyEdges(small, 2, 2);  // too small: unchanged
  EXPECT_EQ(small[1], 2u);
  // SizeExponent rounds down to a power of two: 255 gives 7, not 8.
  EXPECT_EQ(SizeExponent(256), 8);
  EXPECT_EQ(SizeExponent(255), 7);
  EXPECT_EQ(SizeExponent(1), 0);
}

TEST(PictureNames, ExtensionsAndMipNames) {
  struct {
    const char* source;
    const char* extension;
    const char* result;
  } cases[] = {
      {"data/stone", "tga", "data/stone.tga"},   {"my.dir/stone", "tga", "my.dir/stone.tga"},
      {"stone.tga", "btz", "stone.btz"},         {"a\\b.c\\d", "tga", "a\\b.c\\d.tga"},
      {"x.y.longext", "abcdef", "x.y.abc"},      {"name\nrest.tga", "tga", "name.tga"},
      {"", "tga", ".tga"},
  };
  // The extension is replaced after the last dot that follows the last slash or backslash, so dots
  // in folder names stay; a new extension is cut to three characters and a name ends at a newline.
  for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.source, c.extension), c.result) << c.source;
  // The level goes between the name and .tga; the two-character name keeps nothing of itself
  // before the suffix.
  EXPECT_EQ(MipLevelName("stone.tga", 2), "stone_mip_2.tga");
  EXPECT_EQ(MipLevelName("ab", 1), "_mip_1.tga");
}

TEST_F(TgaPictureTest, SearchOrderPrefersMipLevelsAndPackedFiles) {
  StartDirectoryIn start(dir.path);
  const std::string wall = TgaFilled(2, 2, 0xFF0000FFu);
  Write("wall.tga", TgaFilled(2, 2, 0xFFFF0000u));
  // The packed full-size file is blue while the plain wall.tga is red, so the colour read back
  // tells which file was used; this packed copy is written compressed and the mip copy below is
  // not.
  ASSERT_TRUE(PackedPicture::Write(Path("wall.btz").c_str(), wall.data(), wall.size(), true));
  Write("wall_mip_1.tga", TgaFilled(1, 1, 0xFF00FF00u));
  const std::string mip = TgaFilled(1, 1, 0xFFFFFFFFu);
  ASSERT_TRUE(PackedPicture::Write(Path("wall_mip_1.btz").c_str(), mip.data(), mip.size(), false));
  Write("null.tga", TgaFilled(1, 1, 0xFF123456u));

  // Each step removes the file found last, so the loaded colour walks the search order: packed mip
  // level, plain mip level, packed full size, plain full size, then null.tga in the start
  // directory. Using a pre-made level sets the asked level to 0; any full-size file leaves it at
  // 1.
  struct Step {
    const char* removeBefore;
    uint32_t colour;
    int32_t levelAfter;
  } steps[] = {{nullptr, 0xFFFFFFFFu, 0},
               {"wall_mip_1.btz", 0xFF00FF00u, 0},
               {"wall_mip_1.tga", 0xFF0000FFu, 1},
               {"wall.btz", 0xFFFF0000u, 1},
               {"wall.tga", 0xFF123456u, 1}};
  for (const Step& step : steps) {
    if (step.removeBefore) std::filesystem::remove(Path(step.removeBefore));
    SCOPED_TRACE(step.removeBefore ? step.removeBefore : "all present");
    // Level 1 asks for the first halving, which is what brings the _mip_1 files into the search.
    int32_t level = 1;
    PictureInfo info;
    ASSERT_TRUE(Load("wall.tga", &info, &level));
    EXPECT_EQ(pixels[0], step.colour);
    EXPECT_EQ(level, step.levelAfter);
  }
  // Nothing left at all: a failed load leaves the buffer as it was.
  std::filesystem::remove(Path("null.tga"));
  // The buffer is refilled so a failed load can be told apart from the earlier successful ones.
  pixels.assign(pixels.size(), 0x5A5A5A5Au);
  LogCapture log;
  EXPECT_FALSE(Load("wall.tga"));
  EXPECT_EQ(pixels[0], 0x5A5A5A5Au);
  EXPECT_NE(log.text.find("null.tga"), std::string::npos);
}

TEST_F(TgaPictureTest, PreMadeLevelOrFullSize) {
  Write("wall.tga", TgaFilled(8, 8, 0xFF808080u));
  Write("wall_mip_2.tga", TgaFilled(2, 2, 0xFF404040u));
  int32_t level = 2;
  PictureInfo info;
  ASSERT_TRUE(Load("wall.tga", &info, &level));
  // The pre-made level 2 is used as it stands, so no halving is left and the level becomes 0.
  EXPECT_EQ(level, 0);
  EXPECT_EQ(info.width, 2);
  std::filesystem::remove(Path("wall_mip_2.tga"));
  level = 2;
  ASSERT_TRUE(Load("wall.tga", &info, &level));
  // Without it the full 8 x 8 picture loads and the level stays 2; the last of its 64 words is
  // written, so the load itself did no halving.
  EXPECT_EQ(level, 2);
  EXPECT_EQ(info.width, 8);
  EXPECT_EQ(info.widthExponent, 3);
  EXPECT_EQ(pixels[63], 0xFF808080u);
}

TEST_F(TgaPictureTest, HalvingsConversionAndColourising) {
  // 8 x 8 whose first column is black: the edge copy makes the second column
  // black too before the width is halved.
  std::vector<uint32_t> words(64, 0xFFFFFFFFu);
  for (int row = 0; row < 8; ++row) words[row * 8] = 0xFF000000u;
  Write("half.tga", Tga32(8, 8, words));
  PictureInfo info;
  info.halvings = 3;  // stops once a side is 4
  ASSERT_TRUE(Load("half.tga", &info));
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 4);
  EXPECT_EQ(info.widthExponent, 2);
  // fileWidth keeps the size in the file while width reports the size after halving.
  EXPECT_EQ(info.fileWidth, 8);
  EXPECT_EQ(pixels[0], 0xFC000000u);  // black, alpha halved twice
  EXPECT_EQ(pixels[1], 0xFCFCFCFCu);
  info = PictureInfo();
  info.halvings = 1;
  info.noEdgeCopy = 1;
  ASSERT_TRUE(Load("half.tga", &info));
  // Black and white averaged (0x7E), then halved again with the row below.
  EXPECT_EQ(pixels[0], 0xFC7C7C7Cu);

  Write("two.tga", Tga32(2, 1, {0xFFFF0000u, 0x80123456u}));
  info = PictureInfo();
  // Converted 16-bit values are packed two to a word from the start of the buffer, so the first 4
  // bytes hold both pixels.
  info.targetFormat = PICFMT_RGB565;
  ASSERT_TRUE(Load("two.tga", &info));
  uint16_t packed[2];
  std::memcpy(packed, pixels.data(), 4);
  EXPECT_EQ(packed[0], 0xF800);
  // Each channel keeps its top bits, red 0x12 >> 3, green 0x34 >> 2, blue 0x56 >> 3, and the 0x80
  // alpha is dropped.
  EXPECT_EQ(packed[1], ((0x12 >> 3) << 11) | ((0x34 >> 2) << 5) | (0x56 >> 3));

  // Colourising replaces the colour and keeps the alpha.
  info = PictureInfo();
  info.hue = 120.0f;
  info.saturation = 1.0f;
  info.lightnessOffset = 0.5f;
  ASSERT_TRUE(Load("two.tga", &info));
  uint32_t expected[2] = {0xFFFF0000u, 0x80123456u};
  // The expected words come from Colourize run on the raw file words, so this checks that loading
  // applies it once with the info's hue, saturation and lightness.
  TgaPicture::Colourize(expected, 2, info);
  EXPECT_EQ(pixels[0], expected[0]);
  EXPECT_EQ(pixels[1] >> 24, 0x80u);
  EXPECT_EQ(pixels[1], expected[1]);
}

TEST_F(TgaPictureTest, UnreadableFilesAreRefusedWithALogLine) {
  // Each case writes a damaged bad.tga and expects the 1 x 1 null.tga from the start directory to
  // load in its place, with a log line naming both the file and the reason.
  StartDirectoryIn start(dir.path);
  Write("null.tga", TgaFilled(1, 1, 0xFF0000FEu));
  const std::string pixels16(8, '\x11');
  // Truncated pixels is 4 x 4 at 32 bits, 64 bytes needed and 60 given; the ID case sets an ID
  // length of 0x40 in an 18-byte file; the oversized case is 64 x 64, 4096 words against a
  // 1024-word buffer; the 8-bit case has no 768-byte palette before its pixels.
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"truncated pixels", TgaBytes(4, 4, 32, std::string(60, 'p')), "truncated"},
      {"short header", std::string(10, '\0'), "offset"},
      {"empty file", "", "offset"},
      {"ID field past the end", TgaBytes(1, 1, 32, "") .substr(0, 18).replace(0, 1, 1, '\x40'), "offset"},
      {"depth 15", TgaBytes(2, 2, 15, pixels16), "bit depth 15"},
      {"no width", TgaBytes(0, 4, 32, ""), "empty"},
      {"larger than the buffer", TgaBytes(64, 64, 8, "", 0, std::string(768, '\0')), "does not fit"},
      {"8 bits without palette", TgaBytes(2, 2, 8, "abcd"), "offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.tga", c.bytes);
    LogCapture log;
    pixels.assign(pixels.size(), 0x5A5A5A5Au);
    PictureInfo info;
    ASSERT_TRUE(Load("bad.tga", &info));  // the fallback picture stands in
    EXPECT_EQ(pixels[0], 0xFF0000FEu);
    // Only the fallback's single word is written; the next one still holds the fill value.
    EXPECT_EQ(pixels[1], 0x5A5A5A5Au);
    EXPECT_EQ(info.width, 1);
    EXPECT_NE(log.text.find("bad.tga"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(c.logged), std::string::npos) << log.text;
  }
  // A damaged packed file gives way to the plain file.
  Write("bad.btz", "not a chunk container at all");
  // The packed bad.btz is tried before bad.tga, and its damage is logged instead of making the
  // whole load fail.
  Write("bad.tga", TgaFilled(1, 1, 0xFF00AA00u));
  LogCapture log;
  ASSERT_TRUE(Load("bad.tga"));
  EXPECT_EQ(pixels[0], 0xFF00AA00u);
  EXPECT_NE(log.text.find("bad.btz"), std::string::npos) << log.text;
}

TEST_F(TgaPictureTest, HeaderQueries) {
  StartDirectoryIn start(dir.path);
  Write("p32.tga", Tga32(2, 1, {0xFF000000u, 0x00FFFFFFu}));
  Write("p32soft.tga", Tga32(2, 1, {0xFF000000u, 0x80FFFFFFu}));
  // 300 wide gives a widthExponent of 8, rounded down, and a 3-byte ID field sits between the
  // header and the pixels.
  Write("p24.tga", TgaBytes(300, 1, 24, std::string(900, 'x'), 3));
  Write("p16.tga", TgaBytes(1, 1, 16, "ab"));
  Write("p8.tga", TgaBytes(1, 1, 8, "a", 0, std::string(768, '\0')));
  Write("p15.tga", TgaBytes(1, 1, 15, "ab"));
  // GetFormat gives 0 for 32 bits, 1 for 24, 2 for 16, 3 for 8, and 4 for depth 15 and for a
  // missing file; IsAlphaBinary is 1 for the 32-bit file whose alphas are only 0xFF and 0, 0 where
  // an alpha of 0x80 appears or the file is not 32-bit, and 1 for the missing file.
  const struct {
    const char* name;
    int32_t format;
    int32_t alphaBinary;
  } cases[] = {{"p32.tga", 0, 1}, {"p32soft.tga", 0, 0}, {"p24.tga", 1, 0}, {"p16.tga", 2, 0},
               {"p8.tga", 3, 0},  {"p15.tga", 4, 0},     {"missing.tga", 4, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(picture.GetFormat(Path(c.name).c_str(), 0), c.format) << c.name;
    EXPECT_EQ(picture.IsAlphaBinary(Path(c.name).c_str(), 0), c.alphaBinary) << c.name;
  }
  // Start-relative names.
  EXPECT_EQ(picture.GetFormat("p24.tga", 1), 1);
  PictureInfo info;
  // spare is set beforehand to show that ReadHeader clears it.
  info.spare = 7;
  ASSERT_TRUE(picture.ReadHeader(Path("p24.tga").c_str(), 0, &info));
  EXPECT_EQ(info.bitDepth, 24);
  EXPECT_EQ(info.width, 300);
  EXPECT_EQ(info.widthExponent, 8);
  EXPECT_EQ(info.height, 1);
  EXPECT_EQ(info.spare, 0);
  // A missing file reports the fallback picture's header, then nothing.
  Write("null.tga", TgaFilled(4, 2, 0));
  // gone.tga does not exist, so the header of null.tga in the start directory, 4 x 2 at 32 bits,
  // is reported.
  ASSERT_TRUE(picture.ReadHeader(Path("gone.tga").c_str(), 0, &info));
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.bitDepth, 32);
  std::filesystem::remove(Path("null.tga"));
  EXPECT_FALSE(picture.ReadHeader(Path("gone.tga").c_str(), 0, &info));
}

TEST_F(TgaPictureTest, SavingReplacesWholeFilesOnly) {
  StartDirectoryIn start(dir.path);
  const uint32_t words[4] = {1, 2, 3, 4};
  // Top-down 2 x 2 in 32 bits: 18 + 16 bytes, descriptor 0x20.
  ASSERT_TRUE(picture.SaveTopDown("shot.tga", 1, words, 2, 2, 0));
  std::string bytes = ReadWholeFile(Path("shot.tga"));
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(bytes[17], 0x20);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[16], 32);
  // Read back bottom-up it is the same words.
  ASSERT_TRUE(Load("shot.tga"));
  EXPECT_EQ(pixels[3], 4u);

  // Sizes the header cannot hold change nothing.
  LogCapture log;
  // 70000 does not fit the 16-bit width field of the header, whose largest value is 65535, so the
  // save is refused and the earlier 34-byte file is left whole.
  EXPECT_FALSE(picture.SaveBottomUp("shot.tga", 1, words, 70000, 1, 0));
  EXPECT_EQ(ReadWholeFile(Path("shot.tga")).size(), 34u);
  EXPECT_FALSE(picture.SaveBottomUp("shot.tga", 1, nullptr, 2, 2, 0));
  // An unknown format leaves an empty file, as it always did.
  EXPECT_FALSE(picture.SaveBottomUp("odd.tga", 1, words, 2, 2, 1));
  EXPECT_TRUE(std::filesystem::exists(Path("odd.tga")));
  EXPECT_EQ(std::filesystem::file_size(Path("odd.tga")), 0u);
  // No temporary file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(entry.path().string().find("zdtmp"), std::string::npos);
  // A path through folders that do not exist fails.
  EXPECT_FALSE(picture.SaveBottomUp("no/such/dir/x.tga", 1, words, 2, 2, 0));
}

TEST_F(TgaPictureTest, WrittenFilesLoadBackPlainAndPacked) {
  const uint32_t words[6] = {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u,
                             0x4000FF00u, 0x010000FFu, 0xC0123456u};
  const uint16_t rgb565[6] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410};
  // Each format is saved once and then loaded three ways: the plain file, a packed copy and a
  // compressed packed copy.
  for (int32_t format : {PICSAVE_32BIT, PICSAVE_16BIT}) {
    SCOPED_TRACE(format);
    const void* source = format == PICSAVE_32BIT ? static_cast<const void*>(words) : rgb565;
    ASSERT_TRUE(picture.SaveBottomUp(Path("round.tga").c_str(), 0, source, 3, 2, format));
    // The same bytes as a packed file, plain and compressed, found by the
    // picture's name once the plain file is gone.
    const std::string bytes = ReadWholeFile(Path("round.tga"));
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(pass);
      // The plain file is removed first so the loader can only reach the packed copy; pass 2 asks
      // for compression.
      if (pass > 0) {
        std::filesystem::remove(Path("round.tga"));
        ASSERT_TRUE(PackedPicture::Write(Path("round.btz").c_str(), bytes.data(), bytes.size(),
                                         pass == 2));
      }
      PictureInfo info;
      ASSERT_TRUE(Load("round.tga", &info));
      EXPECT_EQ(info.bitDepth, format == PICSAVE_32BIT ? 32 : 16);
      for (int i = 0; i < 6; ++i) {
        // 16 bits: 5-6-5 -> 1-5-5-5 on disk -> 5 bits a channel, low bits 0.
        const uint32_t v = rgb565[i];
        // For 16 bits, 0x8410 gives red 0x10, green (v >> 6) & 31 = 0x10 once its low bit is lost,
        // and blue 0x10, each shifted up three: 0xFF808080.
        const uint32_t expected =
            format == PICSAVE_32BIT
                ? words[i]
                : 0xFF000000u | ((v >> 11) << 19) | (((v >> 6) & 31) << 11) | ((v & 31) << 3);
        EXPECT_EQ(pixels[i], expected) << "pixel " << i;
      }
    }
    // The packed copy is removed so the next format starts with only its own plain file.
    std::filesystem::remove(Path("round.btz"));
  }
}
