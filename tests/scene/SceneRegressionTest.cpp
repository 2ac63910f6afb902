// Replays every input kept from fuzzing the scene reader through the same
// load and reshaping as the fuzz target (the sanitizers judge), and checks
// that the fuzzer's seed files, written by an independent Python writer,
// read cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/FuzzReplay.h"
#include "SceneTestSupport.h"
#include "fuzz/SceneFuzzLoad.h"

namespace {

TEST(SceneRegression, FuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("scene", [](const uint8_t* data, size_t size) { scenefuzz::Run(data, size); });
}

TEST(SceneRegression, FuzzSeedsRead) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  ScratchDir dir;
  const std::string command = "python3 '" + zdtest::SourceDir() + "/fuzz/make_scene_seeds.py' '" + dir.path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadWholeFile(entry.path().string());
    LogCapture log;
    SceneData scene(nullptr);
    EXPECT_EQ(scene.LoadBuffer("seed.msh", bytes.data(), bytes.size(), 1), 0) << log.text;
    scenefuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++seeds;
  }
  EXPECT_EQ(seeds, 6);
}

}  // namespace
