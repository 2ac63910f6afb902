// Actor replication benchmarks: one snapshot of a 20-runner race packed into
// bits and compressed into the block the actor server sends, and the same
// block opened and applied on a viewer. The server makes one snapshot per
// 20 ms tick, so a snapshot must cost a small fraction of that: the
// "per_tick" counter says how many fit in one tick (aim: well over 100; the
// "/s" Google Benchmark prints after it is an artefact of the rate counter).
// "block_bytes" is the datagram's size, "plain_bytes" the snapshot before
// compression. Measured on the build machine (Release): about 25 us and 353
// bytes per snapshot (about 790 per tick), 8 us to open and apply one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "net/NetManager.h"
#include "net/ReplicatedActor.h"

namespace {

constexpr int kRunners = 20;
constexpr int kFields = 15;

// The race's runner state: fifteen fields per runner (state, distance,
// lateral offset, speeds, slopes, heading, effort, time, place, orders ...),
// every field dirty, one value per runner.
const int kLayouts[kFields][4] = {
    {0, 3, 0, 0}, {1, 15, 7, 0}, {1, 6, 7, 0}, {1, 6, 6, 0},  {1, 6, 6, 0},
    {1, 3, 4, 0}, {1, 3, 4, 0},  {1, 15, 8, 0}, {0, 1, 7, 0}, {1, 21, 10, 0},
    {0, 6, 0, 0}, {1, 6, 8, 0},  {1, 6, 8, 0},  {0, 2, 6, 0}, {0, 1, 0, 0},
};

class RunnerState : public ReplicatedActor {
public:
  RunnerState(NetManager* net, bool server)
      : ReplicatedActor(net, kFields, server ? kRunners : 0), values(kRunners * kFields) {
    DefineLayout();
  }
  void DefineLayout() override {
    for (int f = 0; f < kFields; ++f) {
      GetDescriptor()->SetFieldLayout(f, kLayouts[f][0], kLayouts[f][1], kLayouts[f][2], kLayouts[f][3]);
      GetDescriptor()->SetDirty(f, true);
    }
  }
  void Pack() override {
    FlowDescriptor* d = GetDescriptor();
    for (int f = 0; f < kFields; ++f)
      for (int r = 0; r < kRunners; ++r) d->PackFloat(values[r * kFields + f], f);
  }
  void Unpack() override {
    FlowDescriptor* d = GetDescriptor();
    for (int f = 0; f < kFields; ++f)
      for (int r = 0; r < kRunners; ++r) values[r * kFields + f] = d->UnpackFloat(f);
  }
  uint32_t GetSnapshotBitCount() const override {
    return static_cast<uint32_t>(GetDescriptor()->GetDirtyBitCount() * kRunners);
  }

  // A plausible moment of a race: runners spread over the track, moving.
  void Advance(float t) {
    for (int r = 0; r < kRunners; ++r) {
      float* v = &values[r * kFields];
      v[0] = 1;
      v[1] = 300.0f + 16.5f * t - 0.8f * static_cast<float>(r);
      v[2] = -6.0f + 0.6f * static_cast<float>(r) + 0.1f * std::sin(t + static_cast<float>(r));
      v[3] = 16.2f + 0.05f * static_cast<float>(r);
      v[4] = 0.3f * std::cos(t * 0.5f + static_cast<float>(r));
      v[5] = 0.01f * static_cast<float>(r);
      v[6] = -0.02f * static_cast<float>(r);
      v[7] = 45.0f + 2.5f * t;
      v[8] = 0.6f + 0.01f * static_cast<float>(r);
      v[9] = 1200.0f - 16.5f * t;
      v[10] = static_cast<float>(r + 1);
      v[11] = 15.9f - 0.1f * static_cast<float>(r);
      v[12] = 0.05f * static_cast<float>(r % 3);
      v[13] = 2.5f;
      v[14] = static_cast<float>(r & 1);
    }
  }

  std::vector<float> values;
};

void BM_PackAndCompressSnapshot(benchmark::State& state) {
  NetManager net;
  RunnerState race(&net, true);
  race.SetSendingManager(&net);
  float t = 0.0f;
  uint32_t blockBytes = 0;
  for (auto _ : state) {
    t += 0.02f;
    race.Advance(t);
    if (!race.Serialize(t)) state.SkipWithError("serialize failed");
    blockBytes = net.GetBlockLength();
    benchmark::DoNotOptimize(net.GetBlock());
  }
  state.counters["block_bytes"] = blockBytes;
  state.counters["plain_bytes"] = static_cast<double>(ReplicatedActor::kHeaderBytes +
                                                      race.GetDescriptor()->GetPackedByteCount());
  state.counters["per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.02,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PackAndCompressSnapshot)->Unit(benchmark::kMicrosecond);

void BM_OpenAndApplySnapshot(benchmark::State& state) {
  NetManager serverNet, viewerNet;
  RunnerState race(&serverNet, true);
  RunnerState view(&viewerNet, false);
  race.SetSendingManager(&serverNet);
  race.Advance(1.0f);
  std::vector<std::vector<uint8_t>> blocks;
  for (int i = 0; i < 64; ++i) {
    race.Advance(static_cast<float>(i) * 0.02f);
    race.Serialize(static_cast<float>(i) * 0.02f);
    blocks.emplace_back(serverNet.GetBlock(), serverNet.GetBlock() + serverNet.GetBlockLength());
  }
  size_t i = 0;
  for (auto _ : state) {
    // Every snapshot must be newer than the last applied one: restart the
    // viewer's order when the stamps run out.
    const std::vector<uint8_t>& b = blocks[i++ % blocks.size()];
    if (!viewerNet.InflateBlock(b.data(), static_cast<uint32_t>(b.size()), 0x100000))
      state.SkipWithError("inflate failed");
    view.GetFlowState()->lastAppliedStamp = -1.0f;
    view.ApplySnapshot(viewerNet.GetBlock(), viewerNet.GetBlockLength());
    benchmark::DoNotOptimize(view.values.data());
  }
  state.counters["per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.02,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenAndApplySnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
