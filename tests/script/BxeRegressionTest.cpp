#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/core/FuzzReplay.h"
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
  ReplayKeptFuzzInputs("bxe", [](const uint8_t* data, size_t size) { bxefuzz::Run(data, size); });
}
