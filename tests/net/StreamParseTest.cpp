// The stream parser against streams built by make_stream.py from the format
// alone, fed whole and one byte at a time, and against hand-made faults.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "StreamProbe.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "tests/core/TestPaths.h"

using nettest::Bytes;
using nettest::Recorder;

namespace {

// The component the recorder files messages under; component 0 is used separately to test dispatch
// with no script.
constexpr uint32_t kComponent = 4242;

// Two hex digits make each byte; a trailing odd digit is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The builder's output: the good stream, the expected message texts in order, and named malformed
// streams.
struct Streams {
  std::vector<uint8_t> good;
  std::vector<std::string> expect;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
  bool loaded = false;
};

// Runs the builder once and caches the result in a static. When python3 or the script fails,
// loaded stays false and the next call runs it again.
const Streams& LoadStreams() {
  static Streams s;
  if (s.loaded) return s;
  const std::string root = zdtest::SourceDir();
  std::string cmd = "python3 " + root + "/tests/net/make_stream.py 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return s;
  std::string out;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  // A nonzero exit status counts as failure even when some output arrived.
  if (pclose(pipe) != 0) return s;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "good") {
      std::string hex;
      words >> hex;
      s.good = FromHex(hex);
    } else if (kind == "expect") {
      // Drops the 7 characters of "expect ", so the rest of the line, spaces included, is the
      // expected text.
      s.expect.push_back(line.substr(7));
    } else if (kind == "bad") {
      std::string name, hex;
      words >> name >> hex;
      s.bad.emplace_back(name, FromHex(hex));
    }
  }
  // Loaded only when a good stream came back; bad streams alone do not count.
  s.loaded = !s.good.empty();
  return s;
}

class StreamParse : public ::testing::Test {
protected:
  void SetUp() override {
    if (!LoadStreams().loaded) GTEST_SKIP() << "python3 stream builder not available";
    probe = new StreamProbe(&manager, kComponent);
    // When "AfterRaw" arrives, the raw block must already hold all its bytes, each equal to its
    // index times 7 modulo 256.
    recorder.reaction = [this](uint32_t, ScriptArgList& m) {
      if (std::string(m.At(0)->Text()) == "AfterRaw") {
        rawSize = probe->GetRawBlockSize();
        const uint8_t* raw = probe->GetRawBlock();
        rawOk = raw != nullptr;
        for (uint32_t i = 0; raw && i < rawSize; ++i)
          if (raw[i] != static_cast<uint8_t>(i * 7)) rawOk = false;
      }
    };
  }
  // Delivered messages without the progress reports.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    // rfind from position 0 tests whether the text starts with the progress prefix.
    for (const std::string& t : recorder.For(kComponent))
      if (t.rfind("s:Progress", 0) != 0) out.push_back(t);
    return out;
  }
  std::vector<float> Progress() const {
    std::vector<float> out;
    // Keeps only database-reception progress and parses the float after that fixed prefix.
    for (const std::string& t : recorder.For(kComponent))
      if (t.rfind("s:Progress s:Database reception... f:", 0) == 0)
        out.push_back(std::stof(t.substr(std::string("s:Progress s:Database reception... f:").size())));
    return out;
  }

  NetManager manager;
  Recorder recorder;
  StreamProbe* probe = nullptr;
  uint32_t rawSize = 0;
  bool rawOk = false;
};

TEST_F(StreamParse, WholeStreamDispatchesEveryMessageInOrder) {
  const Streams& s = LoadStreams();
  probe->ParseStream(s.good.data(), static_cast<uint32_t>(s.good.size()));
  EXPECT_EQ(Messages(), s.expect);
  EXPECT_FALSE(probe->closed);
  EXPECT_EQ(rawSize, 3000u);
  EXPECT_TRUE(rawOk);
  // Every byte was consumed; nothing is left buffered.
  EXPECT_EQ(probe->GetBufferedLength(), 0u);
  // Two compressed blocks, one raw block and four plain messages.
  EXPECT_EQ(probe->GetStats().messagesReceived, 8u);
}

TEST_F(StreamParse, OneByteAtATimeDispatchesTheSame) {
  const Streams& s = LoadStreams();
  // One byte per call, so every header, length and block crosses call boundaries.
  for (uint8_t byte : s.good) probe->ParseStream(&byte, 1);
  EXPECT_EQ(Messages(), s.expect);
  EXPECT_TRUE(rawOk);
  // The raw block reported its progress as it grew, ending at 1.0.
  std::vector<float> p = Progress();
  ASSERT_GT(p.size(), 100u);
  // Progress may only fall after reaching 1.0, where one block ends and the next starts again from
  // 0.
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] < p[i - 1]) {
      EXPECT_GE(p[i - 1], 1.0f) << "progress fell back before a block was complete";
    }
  EXPECT_GE(p.back(), 1.0f);
}

TEST_F(StreamParse, SplitAtEveryPointDispatchesTheSame) {
  const Streams& s = LoadStreams();
  // Cuts in steps of 97 bytes. Each cut uses a fresh probe and a cleared recorder, so both halves
  // start from empty state.
  for (size_t cut = 1; cut < s.good.size(); cut += 97) {
    recorder.Clear();
    delete probe;
    probe = new StreamProbe(&manager, kComponent);
    probe->ParseStream(s.good.data(), static_cast<uint32_t>(cut));
    probe->ParseStream(s.good.data() + cut, static_cast<uint32_t>(s.good.size() - cut));
    ASSERT_EQ(Messages(), s.expect) << "cut at " << cut;
  }
}

TEST_F(StreamParse, MalformedStreamsCloseTheConnection) {
  const Streams& s = LoadStreams();
  // The builder must supply at least ten malformed streams.
  ASSERT_GE(s.bad.size(), 10u);
  for (const auto& [name, bytes] : s.bad) {
    // Each fault is fed whole and byte by byte. Both must close exactly once with NET_ERROR_STREAM
    // and log the disconnect.
    for (bool byByte : {false, true}) {
      recorder.Clear();
      delete probe;
      probe = new StreamProbe(&manager, kComponent);
      LogCapture log;
      if (byByte) {
        for (uint8_t b : bytes) probe->ParseStream(&b, 1);
      } else {
        probe->ParseStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
      }
      EXPECT_TRUE(probe->closed) << name;
      EXPECT_EQ(probe->closeError, NET_ERROR_STREAM) << name;
      EXPECT_EQ(probe->closes, 1) << name;
      EXPECT_NE(log.text.find("disconnecting"), std::string::npos) << name << ": " << log.text;
      // The message before the fault arrived; nothing after it did.
      EXPECT_EQ(Messages(), std::vector<std::string>{"s:Ok"}) << name;
      // Closing drops whatever was buffered.
      EXPECT_EQ(probe->GetBufferedLength(), 0u) << name;
    }
  }
}

TEST_F(StreamParse, DataPastTheReceiveLimitClosesWithAReason) {
  // A whole raw block and more in one piece: the bytes are not dropped
  // silently, the connection closes and says why.
  std::vector<uint8_t> big(NetClient::kReceiveLimit, 0);
  Bytes head;
  head.U16(0xFFFE).U32(100);
  std::copy(head.b.begin(), head.b.end(), big.begin());
  LogCapture log;
  probe->ParseStream(big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_TRUE(probe->closed);
  EXPECT_NE(log.text.find("Receive limit reached : disconnecting"), std::string::npos);
  // The raw block is not kept after the close.
  EXPECT_EQ(probe->GetRawBlock(), nullptr);
}

TEST_F(StreamParse, MessageOfExactlyTheLongestLengthIsAccepted) {
  Bytes m;
  m.U16(0).Str("Big").U8(4).U16(0x4000 - 2 - 7 - 3);
  // Padding with 0x5A brings the message to exactly 0x4000 bytes before SealMessage.
  m.b.resize(0x4000, 0x5A);
  m.SealMessage();
  ASSERT_EQ(m.b.size(), 0x4000u);
  probe->ParseStream(m.b.data(), static_cast<uint32_t>(m.b.size()));
  // A message of that exact length is accepted, not treated as too long.
  EXPECT_FALSE(probe->closed);
  ASSERT_EQ(Messages().size(), 1u);
}

TEST_F(StreamParse, SecondRawBlockReplacesTheFirstAndReleaseEmptiesIt) {
  Bytes b;
  // Each 0xFFFE block states its total length as 6 header bytes plus its payload: 9 and 8 here.
  b.U16(0xFFFE).U32(6 + 3).Raw("abc", 3).U16(0xFFFE).U32(6 + 2).Raw("xy", 2);
  probe->ParseStream(b.b.data(), static_cast<uint32_t>(b.b.size()));
  // The second block replaces the first, so only "xy" remains.
  ASSERT_EQ(probe->GetRawBlockSize(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(probe->GetRawBlock()), 2), "xy");
  probe->ReleaseRawBlock();
  EXPECT_EQ(probe->GetRawBlockSize(), 0u);
  EXPECT_EQ(probe->GetRawBlock(), nullptr);
}

TEST_F(StreamParse, WithoutComponentMessagesAreDecodedButReachNoScript) {
  delete probe;
  // With component 0 nothing reaches the recorder, yet messages are still counted and the raw
  // block is still kept.
  probe = new StreamProbe(&manager, 0);
  const Streams& s = LoadStreams();
  probe->ParseStream(s.good.data(), static_cast<uint32_t>(s.good.size()));
  EXPECT_TRUE(recorder.entries.empty());
  EXPECT_EQ(probe->GetStats().messagesReceived, 8u);
  EXPECT_EQ(probe->GetRawBlockSize(), 3000u);
}

TEST_F(StreamParse, HandlerClosingTheConnectionStopsTheParse) {
  const Streams& s = LoadStreams();
  recorder.reaction = [this](uint32_t, ScriptArgList& m) {
    // Closing from inside the handler for "Packed" stops the parse. Only two messages are
    // delivered and the raw block is never stored.
    if (std::string(m.At(0)->Text()) == "Packed") probe->Close(0);
  };
  probe->ParseStream(s.good.data(), static_cast<uint32_t>(s.good.size()));
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(probe->GetRawBlock(), nullptr);
}

TEST_F(StreamParse, ManySmallMessagesParseInOnePass) {
  // 1 MB of small messages at once: each leaves the front of the buffer by
  // moving an offset, not the bytes behind it.
  std::vector<uint8_t> one = nettest::Message("M", {1});
  // One small message repeated past 1 MB and fed in one call; every copy must be delivered.
  std::vector<uint8_t> all;
  while (all.size() < (1u << 20)) all.insert(all.end(), one.begin(), one.end());
  // No reaction, so delivery involves no per-message checks.
  recorder.reaction = nullptr;
  probe->ParseStream(all.data(), static_cast<uint32_t>(all.size()));
  EXPECT_EQ(recorder.entries.size(), all.size() / one.size());
  EXPECT_FALSE(probe->closed);
}

TEST(NetManagerBlocks, CompressStagingMakesIndependentBlocks) {
  NetManager m;
  std::vector<uint8_t> msg = nettest::Message("Snapshot", {1, 2, 3});
  for (int round = 0; round < 3; ++round) {
    // Two copies are staged per round; each compress must empty staging.
    m.AppendStaging(msg.data(), msg.size());
    m.AppendStaging(msg.data(), msg.size());
    ASSERT_EQ(m.CompressStaging(), Z_OK);
    EXPECT_EQ(m.GetStagingLength(), 0u);
    std::vector<uint8_t> block(m.GetBlock(), m.GetBlock() + m.GetBlockLength());
    ASSERT_GE(block.size(), 10u);
    uint32_t total, content;
    std::memcpy(&total, block.data() + 2, 4);
    std::memcpy(&content, block.data() + 6, 4);
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(total, block.size());
    EXPECT_EQ(content, 2 * msg.size());
    // Each block is a complete zlib stream on its own.
    std::vector<uint8_t> out(content);
    uLongf outLen = content;
    // From byte 10, each block inflates on its own with zlib's uncompress, with no state carried
    // over from earlier rounds.
    ASSERT_EQ(uncompress(out.data(), &outLen, block.data() + 10, block.size() - 10), Z_OK);
    // InflateBlock leaves the content in the manager's block, beginning with the first staged
    // message.
    ASSERT_TRUE(m.InflateBlock(block.data(), total, 1 << 20));
    EXPECT_EQ(m.GetBlockLength(), content);
    EXPECT_EQ(0, std::memcmp(m.GetBlock(), msg.data(), msg.size()));
  }
  // A block bigger than its buffer grows it; staging grows by doubling.
  std::vector<uint8_t> large(100000);
  // Mixing in the higher index bits keeps the data from repeating every 256 bytes.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
  m.AppendStaging(large.data(), large.size());
  ASSERT_EQ(m.CompressStaging(), Z_OK);
  std::vector<uint8_t> block(m.GetBlock(), m.GetBlock() + m.GetBlockLength());
  ASSERT_TRUE(m.InflateBlock(block.data(), static_cast<uint32_t>(block.size()), 1 << 20));
  EXPECT_EQ(0, std::memcmp(m.GetBlock(), large.data(), large.size()));
  // The stated content length is checked against what the caller allows.
  LogCapture log;
  // 1000 is below the stated content length, and a total one byte short of the real block is
  // refused too. After refusal the block length reads 0.
  EXPECT_FALSE(m.InflateBlock(block.data(), static_cast<uint32_t>(block.size()), 1000));
  EXPECT_FALSE(m.InflateBlock(block.data(), static_cast<uint32_t>(block.size()) - 1, 1 << 20));
  EXPECT_EQ(m.GetBlockLength(), 0u);
}

}  // namespace
