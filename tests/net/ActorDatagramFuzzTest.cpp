// Runs the actor datagram fuzz body over mutated real datagrams, so that the
// body stays built with the tests and the receivers meet damaged input on
// every run, not only under the fuzzer.
#include <gtest/gtest.h>

#include <vector>

#include "core/Log.h"
#include "fuzz/ActorDatagramFuzz.h"
#include "platform/CrtRandom.h"
#include "tests/core/FuzzReplay.h"

namespace {

TEST(ActorDatagramFuzz, MutatedDatagramsAreRefusedSafely) {
  uint32_t savedMask = GetLogMask();
  SetLogMask(0);
  NetManager net;
  actorfuzz::View source(&net);
  // A well-formed snapshot and its compressed block, as the server sends them.
  std::vector<uint8_t> plain(ReplicatedActor::kHeaderBytes + 60, 0);
  ReplicatedActor::EncodeHeader(source.GetHeader(), plain.data());
  for (size_t i = ReplicatedActor::kHeaderBytes; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 37);
  net.AppendStaging(plain.data(), plain.size());
  ASSERT_EQ(net.CompressStaging(), 0);
  std::vector<uint8_t> block(net.GetBlock(), net.GetBlock() + net.GetBlockLength());

  platform::CrtRandom random(2024);
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> input(1, static_cast<uint8_t>(round % 3));
    const std::vector<uint8_t>& base = (round / 3) % 2 ? block : plain;
    input.insert(input.end(), base.begin(), base.end());
    // Flip a few bytes, then maybe cut the datagram short.
    int flips = random.Next() % 4;
    for (int f = 0; f < flips; ++f) input[1 + random.Next() % base.size()] ^= static_cast<uint8_t>(random.Next());
    if (random.Next() % 2) input.resize(1 + random.Next() % base.size());
    actorfuzz::Run(input.data(), input.size());
  }
  SetLogMask(savedMask);
}

TEST(ActorDatagramFuzz, KeptFuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("actor_datagram", [](const uint8_t* data, size_t size) { actorfuzz::Run(data, size); });
}

}  // namespace
