// The font file is read through the one file layer: an outline font opens,
// while a pipe nobody writes to, a folder or a link to an endless device is
// refused at once, saying what it is, and nothing waits or reads on.
#include "platform/font/FontRasterizer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/core/ScratchDir.h"

namespace {

// An outline font of the system, or "" when there is none.
std::string SystemFont() {
  for (const char* folder : {"/usr/share/fonts/truetype", "/usr/share/fonts"}) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".ttf") return it->path().string();
    }
  }
  return "";
}

TEST(FontRasterizer, OnlyARegularFontFileIsRead) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.ttf");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.ttf");
  WriteWholeFile(dir / "text.ttf", "no font at all");
  const struct {
    const char* name;
    const char* said;
  } cases[] = {{"pipe.ttf", "a pipe, not a regular file"},
               {"folder.ttf", "a folder, not a regular file"},
               {"zero.ttf", "a device, not a regular file"},
               {"text.ttf", "cannot read the font file"},
               {"missing.ttf", "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FontRasterizer font;
    std::string error;
    EXPECT_FALSE(font.Open(dir / c.name, 14, 0, &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  const std::string real = SystemFont();
  if (real.empty()) GTEST_SKIP() << "no outline font on this system";
  std::filesystem::copy_file(real, dir / "real.ttf");
  platform::FontRasterizer font;
  std::string error;
  ASSERT_TRUE(font.Open(dir / "real.ttf", 14, 0, &error)) << error;
  EXPECT_TRUE(font.Render('A').present);
  EXPECT_GT(font.Render('A').advance, 0);
}

}  // namespace
