/*
 * Checks how a replicated actor's values travel from a sending actor to a viewing one, and how the
 * viewer's flow clock follows them. The sending actor packs its values into a descriptor buffer
 * behind an encoded header. With a sending manager, that snapshot is compressed into a block,
 * which the viewer's manager inflates before ApplySnapshot unpacks it. Applying also updates the
 * viewer's FlowState (measured and clamped intervals, flow times, catch-up flag), which
 * FlowSmoother then advances frame by frame. A manual clock set to 1000 ms in SetUp makes every
 * receive interval exact.
 */
#include "net/ReplicatedActor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "net/FlowSmoother.h"
#include "net/NetManager.h"
#include "platform/Clock.h"
#include "../core/LogCapture.h"
#include "TestReplicatedActor.h"

namespace {

// Packs on a server actor and returns the snapshot's plain bytes (header and
// bits), as a viewer receives them once the block is opened.
std::vector<uint8_t> PlainSnapshot(TestReplicatedActor& server, float time) {
  EXPECT_TRUE(server.Serialize(time));
  // The vector starts at the header size so EncodeHeader can write in place. The packed bytes are
  // appended after it, giving the same layout ApplySnapshot reads.
  std::vector<uint8_t> out(ReplicatedActor::kHeaderBytes);
  ReplicatedActor::EncodeHeader(server.GetHeader(), out.data());
  const FlowDescriptor* d = server.GetDescriptor();
  out.insert(out.end(), d->GetBuffer(), d->GetBuffer() + d->GetPackedByteCount());
  return out;
}

// Installs a manual clock before each test, so the time between received snapshots comes only from
// Set and Advance.
class ReplicatedActorTest : public ::testing::Test {
protected:
  void SetUp() override {
    clock_.Install();
    clock_.Set(1000);
  }
  platform::ManualClock clock_;
};

TEST_F(ReplicatedActorTest, SnapshotTravelsAsOneCompressedBlock) {
  NetManager serverNet;
  NetManager viewerNet;
  // The last argument picks the sending (true) or receiving (false) side. Each side has its own
  // manager, so the block must really be inflated to reach the viewer.
  TestReplicatedActor server(&serverNet, 20, true);
  TestReplicatedActor viewer(&viewerNet, 20, false);
  for (int i = 0; i < 20; ++i) {
    // x runs from -10 to 13.75 in steps of 1.25 and k from 0 to 209, so a shifted or swapped value
    // shows up in the comparison below.
    server.x[i] = -10.0f + 1.25f * static_cast<float>(i);
    server.k[i] = i * 11;
  }
  server.SetId(7);
  server.SetTimeScale(2.0f);
  server.SetSendingManager(&serverNet);
  ASSERT_TRUE(server.Serialize(3.5f));

  // The block starts with a 2-byte 0xFFFF marker, then the whole block length and the uncompressed
  // content length as 4-byte values; the compressed bytes follow from byte 10.
  const uint8_t* block = serverNet.GetBlock();
  uint32_t total = serverNet.GetBlockLength();
  uint16_t marker;
  uint32_t stated, content;
  std::memcpy(&marker, block, 2);
  std::memcpy(&stated, block + 2, 4);
  std::memcpy(&content, block + 6, 4);
  EXPECT_EQ(marker, 0xFFFF);
  EXPECT_EQ(stated, total);
  // 20 x (16 + 8) bits = 480 bits: 15 words rounded down plus one.
  EXPECT_EQ(content, 16u + 64u);
  // Once compressed, the snapshot no longer sits in the manager's staging area.
  EXPECT_EQ(serverNet.GetStagingLength(), 0u);

  // 0x10000 is the most content the viewer accepts; the 80 bytes stated here fit well within it.
  ASSERT_TRUE(viewerNet.InflateBlock(block, total, 0x10000));
  // Before any snapshot the viewer waits for its first one; applying it clears that flag and
  // raises the first-snapshot flag.
  EXPECT_TRUE(viewer.IsFirstPending());
  ASSERT_TRUE(viewer.ApplySnapshot(viewerNet.GetBlock(), viewerNet.GetBlockLength()));
  EXPECT_TRUE(viewer.IsFirstSnapshot());
  EXPECT_FALSE(viewer.IsFirstPending());
  EXPECT_EQ(viewer.GetHeader().id, 7);
  EXPECT_EQ(viewer.GetHeader().timeScale, 2.0f);
  EXPECT_EQ(viewer.GetHeader().timeStamp, 3.5f);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(viewer.x[i], server.x[i]) << i;
    EXPECT_EQ(viewer.k[i], server.k[i]) << i;
  }
  EXPECT_EQ(viewer.unpacks, 1);
}

TEST_F(ReplicatedActorTest, IntervalsAndResynchronisation) {
  TestReplicatedActor server(nullptr, 2, true);
  TestReplicatedActor viewer(nullptr, 2, false);
  FlowState* f = viewer.GetFlowState();

  // First snapshot: both intervals 1/30 s; the viewer jumps onto the
  // server's flow time (10 s away, snapshots close together).
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 10.0f)));
  // On the first snapshot there is no earlier receive time, so both intervals start at 1/30 s,
  // which is 0.0333334 as a float.
  EXPECT_FLOAT_EQ(f->measuredInterval, 0.0333334f);
  EXPECT_FLOAT_EQ(f->clampedInterval, 0.0333334f);
  EXPECT_EQ(f->clientFlowTime, 10.0f);
  // The first snapshot sets catchUp, which FlowSmoother reads and EndFrame clears.
  EXPECT_EQ(f->catchUp, 1);
  EXPECT_TRUE(viewer.IsFirstSnapshot());

  // Each step advances the clock by afterMs, applies a snapshot stamped stamp, and states the
  // expected intervals and client flow time.
  struct Step {
    uint32_t afterMs;
    float stamp;
    float measured, clamped;
    float clientFlowAfter;
  };
  // Trace: 500 ms measures 0.5 s and stays in range; 10 ms is raised to the 1/30 s floor; 2000 ms
  // is cut to the 1.2 s ceiling. The client time stays at 10 until the 100 ms step, where being
  // 1.1 s behind at a short interval makes it jump to 11.1.
  const Step steps[] = {
      {500, 10.2f, 0.5f, 0.5f, 10.0f},        // 0.2 s behind: no jump
      {10, 10.21f, 0.01f, 0.0333334f, 10.0f},  // clamped up
      {2000, 11.0f, 2.0f, 1.2f, 10.0f},        // 1 s behind but after a long gap: no jump
      {100, 11.1f, 0.1f, 0.1f, 11.1f},         // 1.1 s behind, close together: jump
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.stamp);
    clock_.Advance(s.afterMs);
    ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, s.stamp)));
    EXPECT_FLOAT_EQ(f->measuredInterval, s.measured);
    EXPECT_FLOAT_EQ(f->clampedInterval, s.clamped);
    EXPECT_EQ(f->clientFlowTime, s.clientFlowAfter);
    EXPECT_EQ(f->serverFlowTime, s.stamp);
    // Only the first applied snapshot raises the first-snapshot flag.
    EXPECT_FALSE(viewer.IsFirstSnapshot());
  }

  // A change of the race speed always jumps, even after a long gap.
  f->clientFlowTime = 11.0f;
  clock_.Advance(5000);
  server.SetTimeScale(4.0f);
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 11.2f)));
  EXPECT_EQ(f->clientFlowTime, 11.2f);
  EXPECT_EQ(f->timeScale, 4.0f);
}

// The first receive happens at clock 0. That time must still count as a real earlier receive, so
// the snapshot 400 ms later measures 0.4 s.
TEST_F(ReplicatedActorTest, FirstReceiveAtClockZeroStillCounts) {
  clock_.Set(0);
  TestReplicatedActor server(nullptr, 1, true);
  TestReplicatedActor viewer(nullptr, 1, false);
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 1.0f)));
  clock_.Set(400);
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 1.4f)));
  EXPECT_FLOAT_EQ(viewer.GetFlowState()->measuredInterval, 0.4f);
}

// k[0] marks which of four snapshots was applied; the last two share stamp 7.0.
TEST_F(ReplicatedActorTest, OlderSnapshotsAreIgnoredAtAllTimes) {
  TestReplicatedActor server(nullptr, 3, true);
  TestReplicatedActor viewer(nullptr, 3, false);
  server.k[0] = 1;
  std::vector<uint8_t> first = PlainSnapshot(server, 5.0f);
  server.k[0] = 2;
  std::vector<uint8_t> second = PlainSnapshot(server, 6.0f);
  server.k[0] = 3;
  std::vector<uint8_t> third = PlainSnapshot(server, 7.0f);
  server.k[0] = 4;
  std::vector<uint8_t> sameTime = PlainSnapshot(server, 7.0f);

  // Applying the 6.0 snapshot first makes 5.0 older than anything applied, so it is refused even
  // before the steady state starts.
  ASSERT_TRUE(viewer.ApplySnapshot(second));
  EXPECT_FALSE(viewer.ApplySnapshot(first)) << "older than the first applied";
  EXPECT_EQ(viewer.k[0], 2);
  EXPECT_TRUE(viewer.IsFirstSnapshot()) << "an ignored snapshot changes no flag";
  ASSERT_TRUE(viewer.ApplySnapshot(third));
  EXPECT_FALSE(viewer.IsFirstSnapshot());
  EXPECT_FALSE(viewer.ApplySnapshot(second)) << "older, in the steady state";
  EXPECT_FALSE(viewer.ApplySnapshot(first));
  EXPECT_EQ(viewer.k[0], 3);
  EXPECT_EQ(viewer.GetHeader().timeStamp, 7.0f);
  EXPECT_EQ(viewer.GetFlowState()->lastAppliedStamp, 7.0f);
  // Only the 6.0 and 7.0 snapshots were unpacked; refused ones never reach the unpack step.
  EXPECT_EQ(viewer.unpacks, 2);
  // A stamp equal to the last applied one is accepted, so the later data with the same time
  // replaces k[0].
  EXPECT_TRUE(viewer.ApplySnapshot(sameTime)) << "the same time stamp is not older";
  EXPECT_EQ(viewer.k[0], 4);
}

TEST_F(ReplicatedActorTest, ShortOrDamagedSnapshotsAreDropped) {
  TestReplicatedActor server(nullptr, 4, true);  // 4 x 24 bits: 12 bytes, 16 on the wire
  TestReplicatedActor viewer(nullptr, 4, false);
  std::vector<uint8_t> whole = PlainSnapshot(server, 1.0f);
  // 16 header bytes plus 16 bytes of bits: 96 bits rounded down to three 32-bit words, plus one.
  ASSERT_EQ(whole.size(), 16u + 16u);

  LogCapture log;
  struct Case {
    size_t length;
    const char* logged;
  };
  // Lengths under 16 lack a whole header. Lengths 16 to 27 hold the header but fewer than the 12
  // bytes that four 24-bit values need, 28 in all. Each rejection must log exactly one line.
  const Case cases[] = {{0, "no whole header"}, {15, "no whole header"}, {16, "shorter than the 28"},
                        {27, "shorter than the 28"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    log.Clear();
    // cut keeps only the first c.length bytes of the good snapshot.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(c.length));
    EXPECT_FALSE(viewer.ApplySnapshot(cut.data(), cut.size()));
    EXPECT_EQ(log.lines, 1);
    EXPECT_NE(log.text.find(c.logged), std::string::npos) << log.text;
  }
  std::vector<uint8_t> bad = whole;
  float nan = std::nanf("");
  // A NaN written over header bytes 12 to 15 makes the snapshot refused with its own log line.
  std::memcpy(bad.data() + 12, &nan, 4);
  log.Clear();
  EXPECT_FALSE(viewer.ApplySnapshot(bad.data(), bad.size()));
  EXPECT_NE(log.text.find("not a number"), std::string::npos);
  EXPECT_EQ(viewer.unpacks, 0);
  // None of the refused inputs changed the viewer, so the untouched snapshot is still accepted
  // afterwards.
  EXPECT_TRUE(viewer.IsFirstPending()) << "nothing was applied";
  EXPECT_TRUE(viewer.ApplySnapshot(whole));
}

TEST_F(ReplicatedActorTest, HostViewReadsTheServersBits) {
  TestReplicatedActor server(nullptr, 5, true);
  TestReplicatedActor view(nullptr, 5, false);
  for (int i = 0; i < 5; ++i) {
    server.x[i] = static_cast<float>(i) * 0.5f;
    server.k[i] = 200 + i;
  }
  ASSERT_TRUE(server.Serialize(4.0f));
  // ApplyLocalSnapshotFrom reads the server actor's packed bits directly, with no header bytes and
  // no block.
  view.ApplyLocalSnapshotFrom(server);
  EXPECT_TRUE(view.IsFirstSnapshot());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(view.x[i], server.x[i]);
    EXPECT_EQ(view.k[i], server.k[i]);
  }
  EXPECT_EQ(view.GetFlowState()->serverFlowTime, 4.0f);
  // Only the flow time is taken from the server; the viewer's own header keeps its default stamp
  // of 0.
  EXPECT_EQ(view.GetHeader().timeStamp, 0.0f) << "the header is not copied";
  // No order check and no time-scale rule on the host's own view.
  server.SetTimeScale(3.0f);
  // The stamp 2.0 is older than the 4.0 already applied, and the time scale changes. Both are
  // applied, the client flow time stays at 2.1 and the scale is copied.
  ASSERT_TRUE(server.Serialize(2.0f));
  view.GetFlowState()->clientFlowTime = 2.1f;
  clock_.Advance(40);
  view.ApplyLocalSnapshotFrom(server);
  EXPECT_EQ(view.GetFlowState()->lastAppliedStamp, 2.0f);
  EXPECT_EQ(view.GetFlowState()->clientFlowTime, 2.1f);
  EXPECT_EQ(view.GetFlowState()->timeScale, 3.0f);
  EXPECT_EQ(view.unpacks, 2);
}

TEST_F(ReplicatedActorTest, FieldsThatDoNotFitAreNotSent) {
  NetManager net;
  TestReplicatedActor server(&net, 2, true);
  // Six values of 24 bits need 144 bits.
  server.extraValues = 4;  // 6 x 24 bits: more than the 128-bit buffer
  server.SetSendingManager(&net);
  LogCapture log;
  // Serialize fails, logs the reason and stages nothing for the manager.
  EXPECT_FALSE(server.Serialize(1.0f));
  EXPECT_NE(log.text.find("do not fit"), std::string::npos);
  EXPECT_EQ(net.GetStagingLength(), 0u);
}

// Leaves the per-item hooks empty, so only the frame arithmetic of BeginFrame and EndFrame is
// tested.
class CountingSmoother : public FlowSmoother {
public:
  void SnapItem(int) override {}
  void SmoothItem(int) override {}
};

TEST(FlowSmoother, AdvancesTheFlowEachFrame) {
  struct Case {
    int catchUp;
    float timeScale, rateFactor;
    int steps;
    float advance, idle;
  };
  // The advance is timeScale × rateFactor × steps, capped at 60 only while catching up (100
  // becomes 60, 2 × 3 stays 6). The idle frame time is the whole 0.02 s frame when not catching
  // up, and 0 when catching up.
  const Case cases[] = {
      {1, 100.0f, 1.0f, 1, 60.0f, 0.0f},  // catching up never runs faster than 60
      {1, 2.0f, 1.0f, 3, 6.0f, 0.0f},
      {0, 100.0f, 1.0f, 1, 100.0f, 0.02f},
      {0, 1.0f, 0.0f, 1, 0.0f, 0.02f},  // a stopped flow does not move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale * c.rateFactor * c.steps);
    // Each case starts from server time 5.0, client time 4.5 and interval 0.5. While catching up,
    // the lag reads 4.5 − 5.0 = −0.5; otherwise it reads 0.
    FlowState state;
    state.catchUp = c.catchUp;
    state.timeScale = c.timeScale;
    state.rateFactor = c.rateFactor;
    state.serverFlowTime = 5.0f;
    state.serverReference = 1.0f;
    state.clientFlowTime = 4.5f;
    state.clampedInterval = 0.5f;
    state.carried = 0.25f;
    CountingSmoother s;
    s.BeginFrame(state, 0.02f, c.steps);
    EXPECT_FLOAT_EQ(s.GetAdvance(), c.advance);
    EXPECT_FLOAT_EQ(s.GetIdleFrameTime(), c.idle);
    EXPECT_FLOAT_EQ(s.GetLag(), c.catchUp ? -0.5f : 0.0f);
    // The flow step is frame time × advance, e.g. 0.02 × 6 = 0.12, and is added to both flow
    // times. A zero advance uses no frame time.
    EXPECT_FLOAT_EQ(s.GetFlowStep(), 0.02f * c.advance);
    EXPECT_FLOAT_EQ(state.serverFlowTime, 5.0f + 0.02f * c.advance);
    EXPECT_FLOAT_EQ(state.clientFlowTime, 4.5f + 0.02f * c.advance);
    EXPECT_FLOAT_EQ(s.GetFrameTimeUsed(), c.advance > 0 ? 0.02f : 0.0f);
    EXPECT_FLOAT_EQ(s.GetCarriedRead(), 0.25f);
    EXPECT_FLOAT_EQ(s.GetInterval(), 0.5f);
    // The written carried value reaches the state only at EndFrame, which also clears catchUp.
    s.SetCarriedWrite(0.75f);
    s.EndFrame(state);
    EXPECT_EQ(state.catchUp, 0);
    EXPECT_FLOAT_EQ(state.carried, 0.75f);
  }
  FlowState slow;
  // A clamped interval of 7 s is passed on as 3 s, the most BeginFrame reports.
  slow.clampedInterval = 7.0f;
  CountingSmoother s;
  s.BeginFrame(slow, 0.02f, 1);
  EXPECT_FLOAT_EQ(s.GetInterval(), 3.0f);
}

TEST_F(ReplicatedActorTest, SmootherFollowsAppliedSnapshots) {
  TestReplicatedActor server(nullptr, 1, true);
  TestReplicatedActor viewer(nullptr, 1, false);
  server.SetRateFactor(1.0f);
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 2.0f)));
  CountingSmoother s;
  FlowState* f = viewer.GetFlowState();
  s.BeginFrame(*f, 0.02f, 1);
  // The lag is 0 because the first snapshot put the client time exactly on the server stamp 2.0.
  EXPECT_FLOAT_EQ(s.GetAdvance(), 1.0f);
  EXPECT_FLOAT_EQ(s.GetLag(), 0.0f);
  s.EndFrame(*f);
  s.BeginFrame(*f, 0.02f, 1);
  s.EndFrame(*f);
  // Two frames at an advance of 1.0 move the client by 2 × 0.02 from 2.0.
  EXPECT_FLOAT_EQ(f->clientFlowTime, 2.04f);
  // The server ran on 0.1 s while the viewer ran 0.04 s: the next frame
  // reports the lag, too small to jump on.
  clock_.Advance(100);
  ASSERT_TRUE(viewer.ApplySnapshot(PlainSnapshot(server, 2.1f)));
  s.BeginFrame(*f, 0.02f, 1);
  // The reported lag is the 0.06 s gap between the new stamp 2.1 and the viewer's 2.04, within
  // float rounding.
  EXPECT_NEAR(s.GetLag(), 0.06f, 1e-5);
}

}  // namespace
