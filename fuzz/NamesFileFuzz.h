#pragma once
// What the names file's fuzz target does with one input, shared with the
// test that replays kept inputs (tests/script/NamesFileTest.cpp).
//
// The input is read as the names file of a small compiled program (the
// ".bxe" target's sample). The key and code count it states are set to the
// program's first, so that mutations reach the function entries rather than
// stop at a stale key. Whatever the reader takes must fit the program: names
// in the order of the code, each at an instruction that starts a function,
// printable and of a bounded length; a refused file leaves no names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/BxeFuzzLoad.h"
#include "script/ScriptFunctionNames.h"
#include "script/ScriptNamesFile.h"

namespace namesfuzz {

// Where a names file states its key and code count: after the root chunk's
// header (six words) and the version's int item (two).
constexpr size_t kKeyAt = 32;

struct Program {
  ScriptVM vm{nullptr, 256};
  ScriptFileKey key;
  ScriptFunctionNames names;  // a name for each function the code starts
};

inline Program& Sample() {
  static Program* program = [] {
    Program* p = new Program;
    const std::vector<uint8_t> bytes = bxefuzz::BuildSample(false);
    if (p->vm.LoadFromMemory(bytes.data(), bytes.size(), "sample.bxe") != 0) std::abort();
    p->key = ScriptFileKey::Of(bytes.data(), bytes.size());
    for (uint32_t i = 0; i < p->vm.Image().CodeCount(); ++i)
      if (p->vm.Image().Instruction(i)->op == OpEnter) p->names.Add(i, ("Function" + std::to_string(i)).c_str());
    return p;
  }();
  return *program;
}

inline void Run(const uint8_t* data, size_t size) {
  Program& p = Sample();
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= kKeyAt + 12) {
    const uint32_t codeCount = p.vm.Image().CodeCount();
    std::memcpy(bytes.data() + kKeyAt, &p.key.size, 4);
    std::memcpy(bytes.data() + kKeyAt + 4, &p.key.crc, 4);
    std::memcpy(bytes.data() + kKeyAt + 8, &codeCount, 4);
  }
  ScriptFunctionNames names;
  if (!ScriptNamesFile::ReadBytes(bytes.data(), bytes.size(), "fuzz.bxe.names", p.key, p.vm.Image(), &names)) {
    if (!names.Empty()) std::abort();
    return;
  }
  uint32_t previous = 0;
  for (size_t i = 0; i < names.Entries().size(); ++i) {
    const ScriptFunctionNames::Entry& e = names.Entries()[i];
    if (i > 0 && e.address <= previous) std::abort();
    previous = e.address;
    const ScriptInstruction* start = p.vm.Image().Instruction(e.address);
    if (start == nullptr || start->op != OpEnter) std::abort();
    if (e.name.empty() || e.name.size() > ScriptNamesFile::kMaxNameBytes) std::abort();
    for (unsigned char c : e.name)
      if (c < 0x20 || c == 0x7F) std::abort();
  }
}

}  // namespace namesfuzz
