// The launcher's key is read through the one file layer: a key file opens,
// while a pipe nobody writes to, a folder, a link to an endless device or a
// file far larger than a key is refused at once, unread.
#include "launcher/RegistryKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/launcher/LauncherTestSupport.h"

namespace {

using launchertest::Scratch;
using launchertest::WriteFile;

TEST(RegistryKey, OnlyARegularFileOfAKeysSizeIsRead) {
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"a key file", true},           {"a pipe", false},        {"a folder", false},
               {"a link to /dev/zero", false}, {"a 2 MiB file", false},  {"no file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch root;
    const std::string file = RegistryKey::KeyFile(root.path, kZandrelRegistryKey);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string name = c.name;
    if (name == "a key file") {
      WriteFile(file, "# the installer's\r\nGamedir=/games/zandrel\r\n");
    } else if (name == "a pipe") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (name == "a folder") {
      std::filesystem::create_directory(file);
    } else if (name == "a link to /dev/zero") {
      std::filesystem::create_symlink("/dev/zero", file);
    } else if (name == "a 2 MiB file") {
      WriteFile(file, "Gamedir=/games/zandrel\n" + std::string(size_t{2} << 20, '#'));
    }
    RegistryKey key;
    EXPECT_EQ(key.Open(root.path, kZandrelRegistryKey), c.opens);
    EXPECT_EQ(key.IsOpen(), c.opens);
    std::string dir;
    EXPECT_EQ(ReadGameDir(root.path, &dir), c.opens);
    if (c.opens) {
      EXPECT_EQ(dir, "/games/zandrel");
    }
  }
}

}  // namespace
