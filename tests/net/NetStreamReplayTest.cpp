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

#include "tests/core/FuzzReplay.h"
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
  ReplayKeptFuzzInputs("net_stream", [](const uint8_t* data, size_t size) { netstreamfuzz::Run(data, size); });
}

}  // namespace
