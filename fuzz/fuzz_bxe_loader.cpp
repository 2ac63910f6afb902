// libFuzzer target: arbitrary bytes loaded as a compiled script file, over a
// live program and into an empty image (see BxeFuzzLoad.h).
//
// Seeds: run once with ZD_BXE_SEEDS=<folder> set; the target writes a
// sample program there, plain and compressed, and exits. Fuzz with stderr
// closed for the target (the script error report writes there):
//   ZD_BXE_SEEDS=corpus build-fuzz/bin/fuzz_bxe_loader
//   build-fuzz/bin/fuzz_bxe_loader -dict=fuzz/chunk.dict -close_fd_mask=2 corpus
//
// Half the mutations load the input and swap one instruction's opcode for
// another that reads its operand the same way (an element read for a no-op,
// a join for a store through an address), then save it again: a byte flip
// almost never makes such a program, and it is the one that tests what the
// code check proves about the values on the stack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/Log.h"
#include "fuzz/BxeFuzzLoad.h"

namespace {

// The opcodes that read their operand the same way, one group a line; an
// opcode is swapped only within its group. OpEnter stays where it is: it
// marks where functions begin.
const std::vector<std::vector<int32_t>>& OpcodeGroups() {
  static const std::vector<std::vector<int32_t>> groups = [] {
    std::vector<std::vector<int32_t>> g(5);
    // operand unused: the stack alone
    g[0] = {OpPop, OpNewArrayTop, OpAddFrameBase, OpStoreThrough, OpFreeArray, OpLoadThrough,
            OpPopFrame, OpCheckpoint, OpBreakpoint, OpTraceOn, OpTraceOff, OpStepOn, OpStepOff,
            OpNop, OpPrint};
    for (int32_t op = OpConcat; op <= OpBitXorAlt; ++op) g[0].push_back(op);
    g[1] = {OpPushVar, OpPushIndexed, OpPushArray, OpStore, OpStoreIndexed, OpCallIndirect};  // a variable
    g[2] = {OpCall, OpPushFunction, OpJump, OpJumpIfZero, OpJumpIfNotZero};  // a code address
    g[3] = {OpPushConst, OpNewArray, OpStepLine, OpCallNative};            // a number
    g[4] = {OpPushString, OpPushFrame, OpWatchParam, OpWatchLocal};         // a string
    return g;
  }();
  return groups;
}

size_t SwapOpcode(uint8_t* data, size_t size, size_t maxSize, std::minstd_rand& rng) {
  ScriptVM vm(nullptr, 256);
  if (vm.LoadFromMemory(data, size, "mutate.bxe") != 0 || vm.Image().CodeCount() < 2) return 0;
  for (int tries = 0; tries < 8; ++tries) {
    ScriptInstruction& in = vm.Image().Code()[1 + rng() % (vm.Image().CodeCount() - 1)];
    for (const std::vector<int32_t>& group : OpcodeGroups()) {
      if (std::find(group.begin(), group.end(), in.op) == group.end()) continue;
      in.op = group[rng() % group.size()];
      std::vector<uint8_t> bytes = bxefuzz::SaveBytes(vm, (rng() & 1) != 0);
      if (bytes.empty() || bytes.size() > maxSize) return 0;
      std::memcpy(data, bytes.data(), bytes.size());
      return bytes.size();
    }
  }
  return 0;
}

void WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogMask(0);  // the loader's log lines would only slow the run
  if (const char* dir = std::getenv("ZD_BXE_SEEDS")) {
    WriteSeed(std::string(dir) + "/sample.bxe", bxefuzz::BuildSample(false));
    WriteSeed(std::string(dir) + "/sample-compressed.bxe", bxefuzz::BuildSample(true));
    std::exit(0);
  }
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  std::minstd_rand rng(seed);
  if ((rng() & 1) != 0) {
    void* previousContext = nullptr;
    ScriptErrorHook previous = SetScriptErrorHook(&bxefuzz::IgnoreError, nullptr, &previousContext);
    size_t swapped = SwapOpcode(data, size, maxSize, rng);
    SetScriptErrorHook(previous, previousContext);
    if (swapped != 0) return swapped;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bxefuzz::Run(data, size);
  return 0;
}
