// Replays inputs kept from fuzzing the stream parser through the same body
// as the fuzz target (the sanitizers judge), and runs that body on a few
// hand-made inputs so it keeps building and working between fuzz runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "fuzz/NetStreamFuzz.h"

namespace {

TEST(NetStreamReplay, HarnessRunsOnHandMadeInputs) {
  LogCapture quiet;
  std::vector<uint8_t> close = nettest::Message("Close");
  std::vector<uint8_t> ok = nettest::Message("Ok", {1});
  for (uint8_t mode : {0x80, 0x00, 0x05, 0x3F}) {
    std::vector<uint8_t> input = {mode};
    input.insert(input.end(), ok.begin(), ok.end());
    input.insert(input.end(), close.begin(), close.end());
    input.insert(input.end(), ok.begin(), ok.end());
    netstreamfuzz::Run(input.data(), input.size());
    netstreamfuzz::Run(input.data(), 1);
  }
}

TEST(NetStreamReplay, KeptFuzzInputsReplayCleanly) {
  const char* source = std::getenv("ZD_SOURCE_DIR");
  std::string root = source ? source : ZD_SOURCE_ROOT;
  const std::filesystem::path dir = std::filesystem::path(root) / "fuzz/regressions/net_stream";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no kept inputs";
  LogCapture quiet;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    netstreamfuzz::Run(bytes.data(), bytes.size());
  }
}

}  // namespace
