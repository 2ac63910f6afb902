// The scene dump and sprite-map commands of the tools program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/TestPaths.h"
#include "scene/SceneData.h"
#include "tests/tools/SceneSamples.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneDump.h"
#include "tools/SceneFileWriter.h"

namespace {

class ZdtoolScenes : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = zdtest::ProgramPath("zdtool");
  }
  // The exit status of the program run in dir, its stdout kept in out.txt.
  int Run(const std::string& dir, const std::string& arguments) {
    const std::string command =
        "cd '" + dir + "' && '" + program_ + "' " + arguments + " >out.txt 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string program_;
};

TEST_F(ZdtoolScenes, DumpsOfASceneFile) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scenesamples::BuildFullScene(scene);
  LogCapture quiet;
  ASSERT_EQ(SceneFileWriter::Save(scene, (dir / "full.msh").c_str(), 0), 0);
  // The program's dumps are those of the scene read back from the file.
  {
    WorkingDirectory cwd(dir.path);  // texture paths as the program sees them
    SceneData back(nullptr);
    ASSERT_EQ(back.Load("full.msh", nullptr, 1), 0);
    ASSERT_EQ(SceneDump::Dump(back, "expected.txt"), 0);
    ASSERT_EQ(SceneDump::DumpMeshTable(back, "expected_meshes.txt"), 0);
  }

  EXPECT_EQ(Run(dir.path, "scene-dump full.msh dump.txt"), 0);
  EXPECT_EQ(ReadWholeFile(dir / "dump.txt"), ReadWholeFile(dir / "expected.txt"));
  EXPECT_EQ(Run(dir.path, "scene-meshes full.msh meshes.txt"), 0);
  EXPECT_EQ(ReadWholeFile(dir / "meshes.txt"), ReadWholeFile(dir / "expected_meshes.txt"));
  EXPECT_EQ(Run(dir.path, "scene-stats full.msh"), 0);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt").rfind("\n2 Textures \n2 Materials \n2 Meshes \n1 Spline (length:250.000000)\n", 0), 0u);

  EXPECT_EQ(Run(dir.path, "scene-dump nothing.msh dump.txt"), 2);
  EXPECT_EQ(Run(dir.path, "scene-dump full.msh no/folder/dump.txt"), 3);
  EXPECT_EQ(Run(dir.path, "scene-meshes full.msh"), 1);
}

TEST_F(ZdtoolScenes, SpriteMapBecomesASceneFile) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "art/Spritemap");
  // A 4 x 2 picture, 32 bits, one sprite over the whole top row's left half
  // and the bottom row: corners at (0, 0) and (1, 1) from the top-left.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 2;
  tga[16] = 32;
  const uint32_t magenta = 0xFFFF00FFu;
  const uint32_t grey = 0xFF808080u;
  const uint32_t rowsBottomFirst[8] = {grey, magenta, grey, grey, magenta, grey, grey, grey};
  tga.append(reinterpret_cast<const char*>(rowsBottomFirst), sizeof rowsBottomFirst);
  WriteWholeFile(dir / "art/icons.tga", tga);
  WriteWholeFile(dir / "art/Spritemap/icons.tga", tga);

  EXPECT_EQ(Run(dir.path, "sprite-import icons.msh art icons.tga menu/"), 0);
  SceneData scene(nullptr);
  ASSERT_EQ(scene.Load((dir / "icons.msh").c_str(), nullptr, 1), 0);
  ASSERT_EQ(scene.GetMeshCount(), 1);
  EXPECT_STREQ(scene.GetMesh(0)->name, "icons");
  ASSERT_EQ(scene.GetMesh(0)->ElementCount(), 1);
  EXPECT_EQ(scene.GetMesh(0)->Element(0)->vertexCount, 2);
  EXPECT_STREQ(scene.GetTexture(0)->FrameName(0), "icons.tga");
  EXPECT_EQ(scene.GetMaterial(0)->kind, 2);
  EXPECT_EQ(Run(dir.path, "sprite-import icons.msh art"), 1);
}

}  // namespace
