// The TGA reader, writer and pixel operations checked against an independent
// Python reference (tga_reference.py).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "render/picture/TgaPicture.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/ReferenceRun.h"

namespace {

// Reference output is all hexadecimal; std::stoul throws on a word that is not, which fails the
// test.
uint32_t Hex(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

// Floats travel as their 32-bit patterns, so the reference's exact values arrive without decimal
// rounding: 3F800000 gives 1.0.
float FloatBits(const std::string& s) {
  const uint32_t v = Hex(s);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Splits a line on whitespace into hex words; an empty line gives an empty vector.
std::vector<uint32_t> Words(const std::string& line) {
  std::vector<uint32_t> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(Hex(word));
  return words;
}

}  // namespace

TEST(TgaReference, FilesWrittenByTheReferenceLoad) {
  ScratchDir dir;
  // The reference writes its files into the scratch folder and prints, for each file, a header
  // line of tag, name, width and height, then a line of the expected pixel words.
  ReferenceRun run = RunTgaReference("write '" + dir.path + "'");
  // Status -1 means python3 could not be started, so the test is skipped instead of failed.
  if (run.status == -1) GTEST_SKIP() << "no Python reference";
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string header, pixels;
  TgaPicture picture;
  std::vector<uint32_t> buffer(4096);
  int files = 0;
  while (std::getline(lines, header) && std::getline(lines, pixels)) {
    std::istringstream h(header);
    std::string tag, name;
    int width = 0, height = 0;
    h >> tag >> name >> width >> height;
    SCOPED_TRACE(name);
    // A packed file is found through the name of its TGA file.
    std::string asked = dir / name.substr(0, name.size() - 4) + ".tga";
    PictureInfo info;
    // Refilling with the fill value each time lets the check after the picture catch a load that
    // writes past width * height words.
    std::fill(buffer.begin(), buffer.end(), 0x5A5A5A5Au);
    ASSERT_TRUE(picture.Load(asked.c_str(), 0, buffer.data(), buffer.size(), &info, nullptr));
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    EXPECT_EQ(info.fileWidth, width);
    EXPECT_EQ(info.fileHeight, height);
    const std::vector<uint32_t> expected = Words(pixels);
    ASSERT_EQ(expected.size(), size_t(width) * height);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(buffer[i], expected[i]) << "pixel " << i;
    EXPECT_EQ(buffer[expected.size()], 0x5A5A5A5Au) << "written past the picture";
    ++files;
  }
  // The reference is expected to write exactly 6 files; fewer line pairs would mean its output
  // stopped early.
  EXPECT_EQ(files, 6);
}

TEST(TgaReference, SavedFilesReadByTheReference) {
  ScratchDir dir;
  // The conversions run only probes that python3 can be started.
  if (RunTgaReference("conversions").status == -1) GTEST_SKIP() << "no Python reference";
  TgaPicture picture;
  const uint32_t words[6] = {0x80112233u, 0xFF445566u, 0x00778899u,
                             0x12AABBCCu, 0xFFDDEEFFu, 0x01020304u};
  const uint16_t rgb565[6] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0020, 0x1234};
  struct Case {
    const char* name;
    bool topDown;
    int32_t format;
    int depth;
    int descriptor;
  } cases[] = {{"bu32.tga", false, 0, 32, 0},
               {"td32.tga", true, 0, 32, 0x20},
               {"bu16.tga", false, 2, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    const void* pixels = c.format == 0 ? static_cast<const void*>(words) : rgb565;
    ASSERT_TRUE(c.topDown ? picture.SaveTopDown(path.c_str(), 0, pixels, 3, 2, c.format)
                          : picture.SaveBottomUp(path.c_str(), 0, pixels, 3, 2, c.format));
    ReferenceRun run = RunTgaReference("read '" + path + "'");
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string header, line;
    std::getline(lines, header);
    std::getline(lines, line);
    std::ostringstream want;
    // The header line must read width 3, height 2, the depth, the descriptor (0x20 for top-down),
    // type 2 and the file size 18 + 6 * depth / 8: 42 bytes at 32 bits, 30 at 16.
    want << "tga 3 2 " << c.depth << ' ' << c.descriptor << " 2 " << 18 + 6 * c.depth / 8;
    EXPECT_EQ(header, want.str());
    const std::vector<uint32_t> got = Words(line);
    ASSERT_EQ(got.size(), 6u);
    // Under the 16-bit rule, 0xFFFF becomes 0x7FFF, and 0x0020, only the lowest green bit, becomes
    // 0 because that bit is shifted out.
    for (int i = 0; i < 6; ++i) {
      // 5-6-5 written as 1-5-5-5: red and green down one bit, top bit clear.
      const uint32_t expected = c.format == 0
                                    ? words[i]
                                    : uint32_t(((rgb565[i] >> 1) & 0x7FE0) | (rgb565[i] & 0x1F));
      EXPECT_EQ(got[i], expected) << "pixel " << i;
    }
  }
}

TEST(TgaReference, PixelConversionsMatchTheReference) {
  ReferenceRun run = RunTgaReference("conversions");
  if (run.status == -1) GTEST_SKIP() << "no Python reference";
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    std::vector<std::string> f;
    std::string w;
    while (in >> w) f.push_back(w);
    SCOPED_TRACE(line);
    // Each line is an operation followed by hex fields, inputs first and the expected result last.
    if (op == "hls") {
      EXPECT_EQ(TgaPicture::HLSToRGB(FloatBits(f[0]), FloatBits(f[1]), FloatBits(f[2])), Hex(f[3]));
    } else if (op == "avg") {
      uint32_t p[2] = {Hex(f[0]), Hex(f[1])};
      TgaPicture::HalveWidth(p, 2, 1);
      EXPECT_EQ(p[0], Hex(f[2]));
    } else if (op == "blend") {
      const uint32_t layer = Hex(f[0]);
      uint32_t pixel = Hex(f[1]);
      TgaPicture::BlendOver(&layer, &pixel, 1);
      EXPECT_EQ(pixel, Hex(f[2]));
    } else if (op == "c4444" || op == "c1555" || op == "c565") {
      uint32_t p = Hex(f[0]);
      if (op == "c4444") TgaPicture::ToARGB4444(&p, 1);
      if (op == "c1555") TgaPicture::ToARGB1555(&p, 1);
      if (op == "c565") TgaPicture::ToRGB565(&p, 1);
      uint16_t v;
      std::memcpy(&v, &p, 2);
      EXPECT_EQ(v, Hex(f[1]));
    } else if (op == "c555") {
      EXPECT_EQ(TgaPicture::RGB565ToRGB555(static_cast<uint16_t>(Hex(f[0]))), Hex(f[1]));
    } else if (op == "colourize") {
      uint32_t p = Hex(f[0]);
      PictureInfo info;
      info.hue = FloatBits(f[1]);
      info.saturation = FloatBits(f[2]);
      info.lightnessOffset = FloatBits(f[3]);
      TgaPicture::Colourize(&p, 1, info);
      EXPECT_EQ(p, Hex(f[4]));
    } else {
      // An operation the test does not know counts as a failure, so new reference output cannot
      // pass unchecked.
      ADD_FAILURE() << "unknown line";
    }
    ++checked;
  }
  // More than 3000 checked lines are required, so a short or cut-off reference output fails.
  EXPECT_GT(checked, 3000);
}
