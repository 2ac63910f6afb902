#pragma once
// Replays the inputs kept from fuzzing a reader (fuzz/regressions/<target>/)
// through the fuzz target's own body: the sanitizers and the body's checks
// judge each one. A target with no kept inputs fails the test, so a folder
// that was never committed cannot pass unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"

template <typename Run>
void ReplayKeptFuzzInputs(const std::string& target, Run run) {
  const std::filesystem::path dir = std::filesystem::path(zdtest::SourceDir()) / "fuzz/regressions" / target;
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  ASSERT_FALSE(inputs.empty()) << "no kept fuzz inputs in " << dir.string();
  std::sort(inputs.begin(), inputs.end());
  LogCapture quiet;
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::string bytes = ReadWholeFile(input.string());
    run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}
