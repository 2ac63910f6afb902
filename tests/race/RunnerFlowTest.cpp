// The runners' replicated state: every field packed in its width and read
// back quantised, the snapshot's size, short and stale snapshots, and a
// server race shown by a view whose smoothed runners follow it.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "net/ReplicatedActor.h"
#include "race/RunnerFlow.h"
#include "race/RunnerSmoother.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// A float as its field carries it: magnitude times 2^F truncated, sign kept.
float Quantised(float v, int fracBits) {
  const float scale = std::ldexp(1.0f, fracBits);
  return std::trunc(v * scale) / scale;
}

// The snapshot a server flow packed last, as it goes on the wire (header,
// then the packed words).
std::vector<uint8_t> WireSnapshot(const ReplicatedActor& flow) {
  std::vector<uint8_t> bytes(ReplicatedActor::kHeaderBytes);
  ReplicatedActor::EncodeHeader(flow.GetHeader(), bytes.data());
  const FlowDescriptor* d = flow.GetDescriptor();
  bytes.insert(bytes.end(), d->GetBuffer(), d->GetBuffer() + d->GetPackedByteCount());
  return bytes;
}

}  // namespace

class RunnerFlowTest : public RaceWorldFixture {
protected:
  // count runners of the world's race, owned by the test.
  std::vector<Runner*> MakeRunners(int32_t count) {
    std::vector<Runner*> list;
    for (int32_t i = 0; i < count; ++i) {
      owned_.push_back(std::make_unique<Runner>(world_.get()));
      list.push_back(owned_.back().get());
    }
    return list;
  }
  std::vector<std::unique_ptr<Runner>> owned_;
};

TEST_F(RunnerFlowTest, TwentyRunnersRoundTripWithinTheirFieldWidths) {
  ChooseRace(1, kRaceTrotRidden);
  MakeWorld();
  std::vector<Runner*> sent = MakeRunners(20);
  for (int32_t i = 0; i < 20; ++i) {
    Runner& r = *sent[i];
    const float s = i % 2 == 0 ? 1.0f : -1.0f;
    r.phase = i % 5;
    r.distance = 32767.0f - static_cast<float>(i) * 1234.567f;
    r.lateral = s * (63.9f - static_cast<float>(i) * 3.1f);
    r.forwardSpeed = 17.3f + static_cast<float>(i) * 0.77f;
    r.lateralSpeed = s * 0.37f * static_cast<float>(i);
    r.acceleration = s * (1599.0f - static_cast<float>(i) * 80.3f);
    r.lateralAcceleration = -s * 25.0f * static_cast<float>(i);
    r.stats.whipReserve = 32767.0f - static_cast<float>(i) * 999.7f;
    r.exposure = 0.05f * static_cast<float>(i);
    r.stats.energy = 2097151.0f - static_cast<float>(i) * 77777.3f;
    r.stats.strokesGiven = (i * 7) % 64;
    r.stats.targetSpeed = 18.0f + static_cast<float>(i) * 0.3f;
    r.stats.speedAdjustment = -s * 0.11f * static_cast<float>(i);
    r.stats.paceBreakTendency = 0.05f * static_cast<float>(i);
    r.stats.disqualified = i % 3 == 0 ? 1 : 0;
  }
  RunnerFlow server(nullptr, true);
  server.SetRunners(sent.data(), 20);
  ASSERT_TRUE(server.Serialize(12.5f));
  // 191 bits a runner, every field dirty.
  EXPECT_EQ(server.GetDescriptor()->GetDirtyBitCount(), RunnerFlow::kRunnerBits);
  EXPECT_EQ(server.GetDescriptor()->GetBitPosition(), 20 * 191);
  EXPECT_EQ(server.GetSnapshotBitCount(), 20u * 191u);
  // The first value is the last runner's phase (3 bits).
  EXPECT_EQ(server.GetDescriptor()->GetBuffer()[0] & 7, sent[19]->phase);

  std::vector<Runner*> received = MakeRunners(20);
  RunnerFlow view(nullptr, false);
  view.SetRunners(received.data(), 20);
  const std::vector<uint8_t> wire = WireSnapshot(server);
  ASSERT_TRUE(view.ApplySnapshot(wire.data(), wire.size()));
  EXPECT_EQ(view.GetHeader().timeStamp, 12.5f);

  for (int32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const Runner& a = *sent[i];
    const Runner& b = *received[i];
    EXPECT_EQ(b.phase, a.phase);
    EXPECT_EQ(b.distance, Quantised(a.distance, 7));
    EXPECT_EQ(b.lateral, Quantised(a.lateral, 7));
    EXPECT_EQ(b.forwardSpeed, Quantised(a.forwardSpeed, 6));
    EXPECT_EQ(b.lateralSpeed, Quantised(a.lateralSpeed, 6));
    // 3 integer and 4 fraction bits of acceleration x 0.005: steps of 12.5.
    EXPECT_EQ(b.acceleration, Quantised(a.acceleration * 0.005f, 4) * 200.0f);
    EXPECT_EQ(std::fmod(b.acceleration, 12.5f), 0.0f);
    EXPECT_EQ(b.lateralAcceleration, Quantised(a.lateralAcceleration * 0.005f, 4) * 200.0f);
    EXPECT_EQ(b.stats.whipReserve, Quantised(a.stats.whipReserve, 8));
    EXPECT_EQ(b.receivedExposure, Quantised(a.GetWindExposure(), 7));
    EXPECT_EQ(b.stats.energy, Quantised(a.stats.energy, 10));
    EXPECT_EQ(b.stats.strokesGiven, a.stats.strokesGiven);
    EXPECT_EQ(b.stats.targetSpeed, Quantised(a.stats.targetSpeed, 8));
    EXPECT_EQ(b.stats.speedAdjustment, Quantised(a.stats.speedAdjustment, 8));
    EXPECT_EQ(b.stats.paceBreakTendency, Quantised(a.stats.paceBreakTendency, 6));
    EXPECT_EQ(b.stats.disqualified, a.stats.disqualified);
  }
}

TEST_F(RunnerFlowTest, ShortAndStaleSnapshotsLeaveTheRunnersAlone) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  std::vector<Runner*> sent = MakeRunners(4);
  std::vector<Runner*> received = MakeRunners(4);
  RunnerFlow server(nullptr, true);
  server.SetRunners(sent.data(), 4);
  RunnerFlow view(nullptr, false);
  view.SetRunners(received.data(), 4);

  sent[2]->distance = 500.0f;
  ASSERT_TRUE(server.Serialize(2.0f));
  const std::vector<uint8_t> newer = WireSnapshot(server);
  sent[2]->distance = 400.0f;
  ASSERT_TRUE(server.Serialize(1.0f));
  const std::vector<uint8_t> older = WireSnapshot(server);

  // Cut short: dropped.
  EXPECT_FALSE(view.ApplySnapshot(newer.data(), newer.size() - 12));
  EXPECT_EQ(received[2]->distance, 2.0f);
  ASSERT_TRUE(view.ApplySnapshot(newer.data(), newer.size()));
  EXPECT_EQ(received[2]->distance, 500.0f);
  // Older than the one applied: ignored.
  EXPECT_FALSE(view.ApplySnapshot(older.data(), older.size()));
  EXPECT_EQ(received[2]->distance, 500.0f);
}

TEST_F(RunnerFlowTest, RegisteredServerWorldsReplicateTheirRunners) {
  ChooseRace(1, kRaceGallop);
  RegisterRunnerFlow();
  OpenWorld& world = MakeWorld();
  auto* flow = dynamic_cast<RunnerFlow*>(world.GetFlow());
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->GetRunnerCount(), world.GetRunnerCount());
  EXPECT_EQ(flow->GetRunners(), world.Runners());
  WorldServer::SetDefaultFlowFactory(nullptr);
}
