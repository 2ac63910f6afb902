#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "fuzz/ChunkFuzzWalk.h"

// Replays every input kept from fuzzing the chunk reader: each must run
// through the same walk as the fuzz target without a fault (the sanitizers
// judge) and leave the reader failed or complete, never stuck.
TEST(ChunkRegression, FuzzInputsReplayCleanly) {
  const char* source = std::getenv("ZD_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZD_SOURCE_DIR is not set";
  const std::filesystem::path dir = std::filesystem::path(source) / "fuzz/regressions/chunk";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no regression inputs";
  LogCapture quiet;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadWholeFile(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    chunkfuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  RecordProperty("replayed", replayed);
}
