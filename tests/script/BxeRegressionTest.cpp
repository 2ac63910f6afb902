#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/BxeFuzzLoad.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

class BxeRegressionTest : public ValuePoolFixture {};

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The fuzz target's checks hold for its own sample program: it loads over a
// live program, saves and loads again to the same bytes, and runs.
TEST_F(BxeRegressionTest, SampleProgramPassesTheFuzzChecks) {
  LogCapture quiet;
  const std::vector<uint8_t>& sample = bxefuzz::Sample();
  ASSERT_FALSE(sample.empty());
  bxefuzz::Run(sample.data(), sample.size());
  std::vector<uint8_t> packed = bxefuzz::BuildSample(true);
  bxefuzz::Run(packed.data(), packed.size());
  // Its Main computes (10 % 3) * 2.5 after a loop, a pointer call and an
  // array round trip.
  ScriptVM vm(nullptr, 256);
  ASSERT_EQ(vm.LoadFromMemory(sample.data(), sample.size(), "sample.bxe"), 0);
  vm.RegisterNative(nullptr, "print", bxefuzz::Quiet);
  ScriptValue r;
  ASSERT_EQ(vm.Call("Main", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 2);
}

// Replays every input kept from fuzzing the loader: each must go through the
// same checks as in the fuzz target without a fault (the sanitizers judge).
TEST_F(BxeRegressionTest, FuzzInputsReplayCleanly) {
  const char* source = std::getenv("ZD_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "ZD_SOURCE_DIR is not set";
  const std::filesystem::path dir = std::filesystem::path(source) / "fuzz/regressions/bxe";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no regression inputs";
  LogCapture quiet;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string bytes = ReadBytes(entry.path());
    bxefuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  RecordProperty("replayed", replayed);
}
