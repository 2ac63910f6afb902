// Network message speed: encoding and decoding script argument lists, and
// 1 MB of small messages parsed from one receive (which must cost linear
// time), beside msgpack-c packing the same values when it is installed: as
// constants of known length (its floor) and taken from the same argument
// list, timed in turn with the writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "script/ScriptArgList.h"

#ifdef ZD_HAVE_MSGPACK
#include <msgpack.h>
#endif

namespace {

// A typical game message: a handler name, a few ints, a float and a text.
void FillTypical(ScriptArgList& list) {
  list.At(0)->SetString("Ecurie_UpdateHorse");
  list.At(1)->SetInt(12345);
  list.At(2)->SetInt(-7);
  list.At(3)->SetFloat(3.25f);
  list.At(4)->SetString("Jolly Jumper");
  list.At(5)->SetInt(42);
  list.SetCount(6);
}

void BM_MessageWrite(benchmark::State& state) {
  ScriptArgList list;
  FillTypical(list);
  uint8_t buffer[2048];
  for (auto _ : state) {
    uint16_t n = NetMessage::Write(list, buffer, sizeof buffer);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageWrite);

void BM_MessageRead(benchmark::State& state) {
  ScriptArgList list;
  FillTypical(list);
  uint8_t buffer[2048];
  uint16_t n = NetMessage::Write(list, buffer, sizeof buffer);
  ScriptArgList back;
  for (auto _ : state) {
    bool ok = NetMessage::Read(back, buffer, n);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageRead);

#ifdef ZD_HAVE_MSGPACK
void BM_MsgpackPackSameValues(benchmark::State& state) {
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  for (auto _ : state) {
    sbuf.size = 0;
    msgpack_pack_array(&pk, 6);
    msgpack_pack_str(&pk, 18);
    msgpack_pack_str_body(&pk, "Ecurie_UpdateHorse", 18);
    msgpack_pack_int32(&pk, 12345);
    msgpack_pack_int32(&pk, -7);
    msgpack_pack_float(&pk, 3.25f);
    msgpack_pack_str(&pk, 12);
    msgpack_pack_str_body(&pk, "Jolly Jumper", 12);
    msgpack_pack_int32(&pk, 42);
    benchmark::DoNotOptimize(sbuf.data);
  }
  msgpack_sbuffer_destroy(&sbuf);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgpackPackSameValues);

// msgpack-c encoding the same argument list as NetMessage::Write does:
// taken from the values, each by its type, texts by their length.
size_t MsgpackPackList(msgpack_packer* pk, msgpack_sbuffer* sbuf, const ScriptArgList& list) {
  sbuf->size = 0;
  msgpack_pack_array(pk, static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    const ScriptValue& v = *list.At(i);
    switch (v.Type()) {
      case SVT_STRING: {
        size_t n = std::strlen(v.Text());
        msgpack_pack_str(pk, n);
        msgpack_pack_str_body(pk, v.Text(), n);
        break;
      }
      case SVT_FLOAT: msgpack_pack_float(pk, v.Float()); break;
      default: msgpack_pack_int32(pk, v.Int()); break;
    }
  }
  return sbuf->size;
}

// The message writer and msgpack-c on the same list, timed in turn in
// rounds of 4096 calls; counters: each side's median ns per message and
// "vs_msgpack", their ratio (below 1 the writer is faster).
void BM_MessageWriteVsMsgpack(benchmark::State& state) {
  ScriptArgList list;
  FillTypical(list);
  uint8_t buffer[2048];
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  constexpr int kRound = 4096;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; ++i) benchmark::DoNotOptimize(NetMessage::Write(list, buffer, sizeof buffer));
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; ++i) benchmark::DoNotOptimize(MsgpackPackList(&pk, &sbuf, list));
    auto t2 = std::chrono::steady_clock::now();
    ours.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kRound);
    theirs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kRound);
  }
  msgpack_sbuffer_destroy(&sbuf);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  double a = ours[ours.size() / 2], b = theirs[theirs.size() / 2];
  state.counters["ns_writer"] = a;
  state.counters["ns_msgpack"] = b;
  state.counters["vs_msgpack"] = a / b;
}
BENCHMARK(BM_MessageWriteVsMsgpack)->Iterations(201);

void BM_MsgpackUnpackSameValues(benchmark::State& state) {
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  msgpack_pack_array(&pk, 6);
  msgpack_pack_str(&pk, 18);
  msgpack_pack_str_body(&pk, "Ecurie_UpdateHorse", 18);
  msgpack_pack_int32(&pk, 12345);
  msgpack_pack_int32(&pk, -7);
  msgpack_pack_float(&pk, 3.25f);
  msgpack_pack_str(&pk, 12);
  msgpack_pack_str_body(&pk, "Jolly Jumper", 12);
  msgpack_pack_int32(&pk, 42);
  msgpack_unpacked result;
  msgpack_unpacked_init(&result);
  for (auto _ : state) {
    size_t off = 0;
    msgpack_unpack_return rc = msgpack_unpack_next(&result, sbuf.data, sbuf.size, &off);
    benchmark::DoNotOptimize(rc);
  }
  msgpack_unpacked_destroy(&result);
  msgpack_sbuffer_destroy(&sbuf);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgpackUnpackSameValues);
#endif

// A connection without a socket, open until closed, for feeding the parser.
class ParseOnly : public NetClient {
public:
  explicit ParseOnly(NetManager* m) : NetClient(m, nullptr, 0) {}
  bool IsOpen() const override { return true; }
};

// Parsing n bytes of small messages handed over at once: time per byte must
// stay flat as n grows (compare the sizes).
void BM_ParseSmallMessagesAtOnce(benchmark::State& state) {
  SetLogMask(0);
  NetManager manager;
  ScriptArgList list;
  list.At(0)->SetString("M");
  list.At(1)->SetInt(1);
  list.SetCount(2);
  uint8_t one[64];
  uint16_t n = NetMessage::Write(list, one, sizeof one);
  std::vector<uint8_t> stream;
  while (stream.size() + n <= static_cast<size_t>(state.range(0))) stream.insert(stream.end(), one, one + n);
  for (auto _ : state) {
    state.PauseTiming();
    auto* c = new ParseOnly(&manager);
    state.ResumeTiming();
    c->ParseStream(stream.data(), static_cast<uint32_t>(stream.size()));
    state.PauseTiming();
    delete c;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stream.size() / n));
}
BENCHMARK(BM_ParseSmallMessagesAtOnce)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
