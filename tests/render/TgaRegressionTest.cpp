#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/TgaFuzzLoad.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

// Replays every input kept from fuzzing the TGA reader through the same steps
// as the fuzz target; the sanitizers and the target's own guard checks judge.
TEST(TgaRegression, FuzzInputsReplayCleanly) {
  const char* source = std::getenv("ZD_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZD_SOURCE_DIR is not set";
  const std::filesystem::path dir = std::filesystem::path(source) / "fuzz/regressions/tga";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no regression inputs";
  LogCapture quiet;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadWholeFile(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    tgafuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  RecordProperty("replayed", replayed);
}
