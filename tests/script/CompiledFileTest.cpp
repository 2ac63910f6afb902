#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"
#include "script/ModuleEntry.h"
#include "script/Parser.h"
#include "script/ScriptLimits.h"
#include "script/NativeFunction.h"
#include "script/ScriptBuilder.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/StringPool.h"
#include "tests/core/LogCapture.h"
#include "tests/core/TestPaths.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

int Bound(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(*static_cast<int*>(holder));
  return 0;
}

ScriptSymbol Function(const char* name, int32_t address, int32_t params) {
  ScriptSymbol s;
  s.name = name;
  s.kind = SYMBOL_FUNCTION;
  s.address = address;
  s.count = params;
  s.frameSize = params;
  return s;
}

class CompiledFileTest : public ParserBlockFixture {
protected:

  // A compile-time image with two globals ("ab", 7), strings, code, the
  // export module and an interface module, and three natives.
  void BuildProgram(ScriptVM& vm, int extraGlobals = 0, int extraModules = 0,
                    int extraEntries = 0) {
    ScriptValue v;
    ScriptSymbol g;
    g.address = vm.Builder()->AllocGlobals(1);
    v.SetString("ab");
    vm.Machine().SetGlobal(&g, v);
    g.address = vm.Builder()->AllocGlobals(1);
    v.SetInt(7);
    vm.Machine().SetGlobal(&g, v);
    for (int i = 0; i < extraGlobals; ++i) {
      g.address = vm.Builder()->AllocGlobals(1);
      v.SetFloat(0.5f + static_cast<float>(i));
      vm.Machine().SetGlobal(&g, v);
    }
    vm.Image().AddFile("/src/game.bnd");

    const char* natives[] = {"print", "rand", "Gui_Post"};
    for (const char* name : natives) {
      NativeFunction* n = NativeFunction::Create(vm.Image().Block());
      n->SetName(name);
      n->SetArgCount(static_cast<int32_t>(std::strlen(name)));
      vm.Image().AddNative(n);
    }

    // Two functions: main (0 params) at 1 and f (2 params) further on.
    ScriptSymbol params[2];
    params[0].typeId = SVT_INT;
    params[1].typeId = SVT_STRING;
    symbols_[0] = Function("ZDConstructor", 1, 0);
    symbols_[1] = Function("OnClick", 0, 2);
    symbols_[1].members = params;
    symbols_[1].memberCount = 2;
    vm.Builder()->EmitSymbol(OpEnter, &symbols_[0]);
    vm.Builder()->EmitText(OpPushString, "hello");
    vm.Builder()->EmitPair(OpCallNative, 0, 1);
    ScriptValue c;
    c.SetFloat(-1.25f);
    vm.Builder()->EmitValue(OpPushConst, c);
    ScriptSymbol global;
    global.address = 1;
    vm.Builder()->EmitSymbol(OpPushVar, &global);
    vm.Builder()->EmitSymbol(OpCall, &symbols_[1]);
    vm.Builder()->EmitSymbol(OpReturn, &symbols_[0]);
    symbols_[1].address = static_cast<int32_t>(vm.Builder()->Pc());
    vm.Builder()->EmitSymbol(OpEnter, &symbols_[1]);
    vm.Builder()->EmitOp(OpJump, static_cast<int32_t>(vm.Builder()->Pc()) + 1);
    vm.Builder()->EmitSymbol(OpReturnValue, &symbols_[1]);

    vm.Image().AddExport(&symbols_[0]);
    vm.Image().AddExport(&symbols_[1]);
    ScriptModule* iface = ScriptModule::Create(vm.Image().Block(), "Clickable");
    vm.Image().AddModule(iface);
    iface->AddEntry(&symbols_[1], "OnClick");
    for (int e = 0; e < extraEntries; ++e) iface->AddEntry(&symbols_[0], "Extra");
    for (int m = 0; m < extraModules; ++m)
      vm.Image().AddModule(ScriptModule::Create(vm.Image().Block(), "More"));
    vm.Builder()->FixUp();
  }

  Bytes Save(ScriptVM& vm, bool compress) {
    void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(vm.SaveToMemory(&data, &size, compress), 0);
    Bytes bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::free(data);
    return bytes;
  }

  // Checks the program build writes (and fixes up, while its symbols live)
  // as a code array and as packed code: both find the same, and the array
  // passes only when sound.
  void ExpectPackedCheckFindsWhatTheArrayFinds(uint32_t capacity, bool sound,
                                               const std::function<void(ScriptBuilder&)>& build) {
    std::string found[2];
    bool passed[2] = {};
    for (int packed = 0; packed < 2; ++packed) {
      ScriptVM vm(block_, capacity, 16, 64);
      ScriptBuilder& b = *vm.Builder();
      if (packed) {
        ASSERT_TRUE(b.KeepCodePacked());
      }
      build(b);
      b.LendEmittedCode();
      EXPECT_EQ(vm.Image().CodeCount(), b.Pc());
      EXPECT_EQ(vm.Image().PackedCode() != nullptr, packed != 0);
      passed[packed] = vm.Machine().CheckCode();
      found[packed] = vm.Machine().RunState().Failure();
    }
    EXPECT_EQ(passed[0], sound) << found[0];
    EXPECT_EQ(passed[1], passed[0]);
    EXPECT_EQ(found[1], found[0]);
  }

  // The plain file a builder writes from its code as it lies (bndc's way),
  // into memory.
  Bytes SaveFromBuilder(ScriptBuilder& b) {
    ChunkWriter writer;
    EXPECT_EQ(writer.Open("memory.bxe", 0, 1), 0);
    EXPECT_EQ(b.SaveInto(writer), 0);
    Bytes bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetSize());
    EXPECT_EQ(writer.Close(), 0);
    return bytes;
  }

  Bytes SaveProgram(bool compress, int extraGlobals = 0, int extraModules = 0,
                    int extraEntries = 0) {
    ScriptVM vm(block_, 64, 16);
    BuildProgram(vm, extraGlobals, extraModules, extraEntries);
    return Save(vm, compress);
  }

  // The whole observable state of an image, for "unchanged" checks.
  std::string Fingerprint(ScriptVM& vm) {
    Bytes b = Save(vm, false);
    std::string s(b.begin(), b.end());
    for (uint32_t i = 0; i < vm.Image().NativeCount(); ++i)
      s += std::to_string(reinterpret_cast<uintptr_t>(vm.Image().Native(i)->Callback()));
    for (uint32_t i = 0; i < vm.Image().GlobalCount(); ++i) s += vm.Image().Global(i)->Text();
    return s;
  }

  ScriptSymbol symbols_[2];
};

// Writes a .bxe by hand, for files the image would never write itself.
struct Crafter {
  ChunkWriter w;
  Crafter() { w.Open("crafted.bxe", 0, 1); }
  Bytes Finish() {
    const uint8_t* p = w.GetBuffer();
    Bytes b(p, p + w.GetSize());
    w.Close();
    return b;
  }
};

std::string ScratchDir() {
  std::string base = testing::TempDir() + "bxeXXXXXX";
  std::vector<char> t(base.begin(), base.end());
  t.push_back('\0');
  char* made = mkdtemp(t.data());
  return made ? std::string(made) : testing::TempDir();
}

}  // namespace

TEST_F(CompiledFileTest, GlobalsAreWrittenWithTheFormatsBytes) {
  Bytes file = SaveProgram(false);
  // Root chunk 2 (no name) at 0, chunk 3 first inside it at 24.
  uint32_t word;
  std::memcpy(&word, &file[8], 4);
  EXPECT_EQ(word, 2u);
  std::memcpy(&word, &file[24 + 8], 4);
  EXPECT_EQ(word, 3u);
  const uint8_t expected[] = {
      0xDD, 0xDD, 0xDD, 0xDD, 2, 0, 0, 0,  // two global slots
      1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0,  // string "ab": type 1, length 3, text
      2, 0, 0, 0, 7, 0, 0, 0,               // int 7: type 2, payload
      0xEE, 0xEE, 0xEE, 0xEE,               // end item
      0,                                    // padding to a multiple of 4
      0xCC, 0xCC, 0xCC, 0xCC};
  ASSERT_GE(file.size(), 48 + sizeof(expected));
  EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 48 + sizeof(expected)),
            Bytes(expected, expected + sizeof(expected)));
}

TEST_F(CompiledFileTest, NoGlobalsIsACountOfZeroAndAnEnd) {
  ScriptVM vm(block_, 4, 4);
  Bytes file = Save(vm, false);
  const uint8_t expected[] = {0xDD, 0xDD, 0xDD, 0xDD, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,
                              0xCC, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 48 + sizeof(expected)),
            Bytes(expected, expected + sizeof(expected)));
}

TEST_F(CompiledFileTest, SavedAndReloadedImageIsIdentical) {
  ScriptVM built(block_, 64, 16);
  BuildProgram(built);
  Bytes file = Save(built, true);
  EXPECT_EQ(file[0], 0xFF);  // compressed container

  ScriptVM loaded(block_, 32);
  ASSERT_EQ(loaded.LoadFromMemory(file.data(), file.size(), "game.bxe"), 0);

  // Code, instruction 0 included, byte for byte in the file layout.
  ASSERT_EQ(loaded.Image().CodeCount(), built.Builder()->Pc());
  for (uint32_t i = 0; i < built.Builder()->Pc(); ++i) {
    const ScriptInstruction& a = built.Image().Code()[i];
    const ScriptInstruction& b = loaded.Image().Code()[i];
    EXPECT_EQ(a.op, b.op) << i;
    EXPECT_EQ(a.operand.Word(), b.operand.Word()) << i;
    EXPECT_EQ(a.operand.Type(), b.operand.Type()) << i;
    EXPECT_EQ(a.operand.Mode(), b.operand.Mode()) << i;
    EXPECT_EQ(a.operand.Count(), b.operand.Count()) << i;
  }
  EXPECT_EQ(loaded.Image().Code()[4].operand.Float(), -1.25f);

  // The string pool: same bytes, same offsets.
  ASSERT_EQ(loaded.Image().Strings()->Count(), built.Image().Strings()->Count());
  ASSERT_EQ(loaded.Image().Strings()->BytesUsed(), built.Image().Strings()->BytesUsed());
  EXPECT_EQ(std::memcmp(loaded.Image().Strings()->Buffer(), built.Image().Strings()->Buffer(),
                        built.Image().Strings()->BytesUsed()),
            0);
  EXPECT_STREQ(loaded.Image().FileName(0), "/src/game.bnd");
  EXPECT_STREQ(loaded.Image().Strings()->Get(1), "hello");

  // Modules and entries, in order, with names, parameter ids and addresses.
  ASSERT_EQ(loaded.Image().ModuleCount(), built.Image().ModuleCount());
  EXPECT_EQ(loaded.Image().CurrentModule(), loaded.Image().GetModule(0));
  for (uint32_t m = 0; m < built.Image().ModuleCount(); ++m) {
    ScriptModule* a = built.Image().GetModule(m);
    ScriptModule* b = loaded.Image().GetModule(m);
    EXPECT_STREQ(a->Name(), b->Name());
    ASSERT_EQ(a->EntryCount(), b->EntryCount());
    for (uint32_t e = 0; e < a->EntryCount(); ++e) {
      EXPECT_STREQ(a->Entry(e)->Name(), b->Entry(e)->Name());
      EXPECT_EQ(a->Entry(e)->Address(), b->Entry(e)->Address());
      ASSERT_EQ(a->Entry(e)->ParamCount(), b->Entry(e)->ParamCount());
      for (int32_t p = 0; p < a->Entry(e)->ParamCount(); ++p)
        EXPECT_EQ(a->Entry(e)->ParamType(p), b->Entry(e)->ParamType(p));
      EXPECT_EQ(b->Entry(e)->Owner(), b);
    }
  }
  EXPECT_EQ(loaded.Image().GetModule(0)->FindEntry("OnClick")->ParamType(1), SVT_STRING);
  EXPECT_EQ(loaded.Image().GetModule(1)->FindEntry("OnClick")->Address(), 8u);

  // Natives: names and declared counts, no callbacks.
  ASSERT_EQ(loaded.Image().NativeCount(), 3u);
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_STREQ(loaded.Image().Native(n)->Name(), built.Image().Native(n)->Name());
    EXPECT_EQ(loaded.Image().Native(n)->ArgCount(), built.Image().Native(n)->ArgCount());
    EXPECT_EQ(loaded.Image().Native(n)->Callback(), nullptr);
    EXPECT_EQ(loaded.Image().Native(n)->Block(), loaded.Image().Block());
  }

  // Globals: values with mode 0xFF.
  ASSERT_EQ(loaded.Image().GlobalCount(), 2u);
  EXPECT_STREQ(loaded.Image().Global(0)->Text(), "ab");
  EXPECT_EQ(loaded.Image().Global(1)->Int(), 7);
  EXPECT_EQ(loaded.Image().Global(1)->Mode(), SCRIPT_MODE_FRESH);

  // Saving the loaded image again gives the same container.
  EXPECT_EQ(Save(loaded, false), Save(built, false));
}

TEST_F(CompiledFileTest, SaveAndLoadThroughAFile) {
  std::string dir = ScratchDir();
  std::string path = dir + "/Zandrel.bxe";
  ScriptVM built(block_, 64, 16);
  BuildProgram(built);
  ASSERT_EQ(built.Save(path.c_str()), 0);
  ScriptVM loaded(block_, 16);
  EXPECT_EQ(loaded.Load(path.c_str()), 0);
  EXPECT_EQ(loaded.Image().NativeCount(), 3u);
  EXPECT_NE(loaded.Load((dir + "/missing.bxe").c_str()), 0);
  EXPECT_EQ(loaded.Image().NativeCount(), 3u);
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// A large compiled file whose top-level chunk header is broken is refused
// from its first bytes: the program's block holds 16 MiB and the file
// (sparse) is far larger, so reading it whole would run out of memory.
TEST_F(CompiledFileTest, AHugeFileBrokenInItsHeaderIsRefusedFromItsHead) {
  constexpr uint32_t kFileSize = uint32_t{256} << 20;
  std::string dir = ScratchDir();
  std::string path = dir + "/Huge.bxe";
  const uint32_t head[] = {0xAAAAAAAAu, kFileSize, 0, 0, 0, 0x12345678};
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  ASSERT_EQ(::truncate(path.c_str(), kFileSize), 0);
  LogCapture log;
  {
    ScriptVM loaded(block_, 16);
    EXPECT_NE(loaded.Load(path.c_str()), 0);
  }
  EXPECT_NE(log.text.find("offset 20: no chunk data marker: 0x12345678"), std::string::npos) << log.text;
  EXPECT_EQ(log.text.find("no memory"), std::string::npos) << log.text;
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// An independent reading of the format: Python's zlib inflates the file and
// a few lines of Python walk the root chunk's children.
TEST_F(CompiledFileTest, PythonInflatesItAndFindsTheChunksInOrder) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with zlib is not available";
  std::string dir = ScratchDir();
  std::string path = dir + "/game.bxe";
  std::string script = dir + "/walk.py";
  {
    ScriptVM built(block_, 64, 16);
    BuildProgram(built);
    ASSERT_EQ(built.Save(path.c_str()), 0);
  }
  std::ofstream(script) << R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
mark, raw, packed = struct.unpack_from('<III', data, 0)
assert mark == 0xFFFFFFFF, hex(mark)
assert packed == len(data) - 12, (packed, len(data))
c = zlib.decompress(data[12:12 + packed])
assert len(c) == raw, (len(c), raw)
def header(pos):
    start, size, ident, _, named = struct.unpack_from('<IIIII', c, pos)
    assert start == 0xAAAAAAAA
    p = pos + 20
    if named:
        n = struct.unpack_from('<I', c, p)[0]
        p += 4 + n
    p = pos + (p - pos + 3) // 4 * 4
    assert struct.unpack_from('<I', c, p)[0] == 0xBBBBBBBB
    return size, ident, p + 4
size, ident, p = header(0)
assert ident == 2 and size == len(c), (ident, size, len(c))
ids = []
while struct.unpack_from('<I', c, p)[0] == 0xAAAAAAAA:
    s, i, _ = header(p)
    ids.append(i)
    p += s
print(' '.join(map(str, ids)))
)";
  std::string command = "python3 " + script + " " + path + " > " + dir + "/out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir + "/out.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "3 4 6 5 7");
  for (const char* f : {"/game.bxe", "/walk.py", "/out.txt"}) std::remove((dir + f).c_str());
  rmdir(dir.c_str());
}

TEST_F(CompiledFileTest, ReloadKeepsGlobalsAndBindingsAndGrowsTables) {
  ScriptVM live(block_, 16);
  Bytes first = SaveProgram(true);
  ASSERT_EQ(live.LoadFromMemory(first.data(), first.size(), "first"), 0);
  int printId = 11, guiId = 22;
  live.Image().RegisterNative(&printId, "print", Bound);
  live.Image().RegisterNative(&guiId, "Gui_Post", Bound);
  live.Image().Global(1)->SetInt(99);  // the program ran and changed a global
  ScriptModule* exports = live.Image().GetModule(0);
  ScriptModule* iface = live.Image().GetModule(1);

  // A second compilation: one more global, more modules and entries, and the
  // natives in another order.
  Bytes second;
  {
    ScriptVM vm(block_, 64, 16);
    BuildProgram(vm, 1, 40, 40);
    NativeFunction* moved = NativeFunction::Create(vm.Image().Block());
    moved->SetName("Gui_Post");
    vm.Image().AddNative(moved);
    second = Save(vm, true);
  }
  ASSERT_EQ(live.LoadFromMemory(second.data(), second.size(), "second"), 0);
  EXPECT_EQ(live.Image().Global(1)->Int(), 99);  // live value kept
  ASSERT_EQ(live.Image().GlobalCount(), 3u);     // the new slot added with its value
  EXPECT_EQ(live.Image().Global(2)->Float(), 0.5f);
  EXPECT_STREQ(live.Image().Global(0)->Text(), "ab");
  ASSERT_EQ(live.Image().ModuleCount(), 42u);
  EXPECT_EQ(live.Image().GetModule(0), exports);  // module objects kept by position
  EXPECT_EQ(live.Image().GetModule(1), iface);
  EXPECT_EQ(iface->EntryCount(), 41u);
  EXPECT_EQ(iface->Entry(40)->Owner(), iface);
  EXPECT_STREQ(live.Image().GetModule(41)->Name(), "More");
  ASSERT_EQ(live.Image().NativeCount(), 4u);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(live.Image().Native(n)->Block(), live.Image().Block());
  ScriptValue r;
  live.Image().Native(3)->Call(live.Machine(), 0, nullptr, &r);  // the second "Gui_Post" is bound too
  EXPECT_EQ(r.Int(), 22);
  EXPECT_EQ(live.Image().Native(1)->Callback(), nullptr);  // "rand" was never bound

  // And back to the smaller program: the extra modules retire, the tables
  // stay as large as they grew, and nothing leaks (checked at tear-down).
  ASSERT_EQ(live.LoadFromMemory(first.data(), first.size(), "first again"), 0);
  EXPECT_EQ(live.Image().ModuleCount(), 2u);
  EXPECT_EQ(live.Image().GetModule(2), nullptr);
  EXPECT_EQ(iface->EntryCount(), 1u);
  EXPECT_EQ(live.Image().GlobalCount(), 3u);
  EXPECT_EQ(live.Image().Native(0)->Callback(), &Bound);
}

TEST_F(CompiledFileTest, EveryTruncationIsAFailedLoadThatChangesNothing) {
  Bytes file = SaveProgram(false);
  ScriptVM live(block_, 16);
  Bytes other = SaveProgram(false, 2);
  ASSERT_EQ(live.LoadFromMemory(other.data(), other.size(), "other"), 0);
  int id = 5;
  live.Image().RegisterNative(&id, "rand", Bound);
  std::string before = Fingerprint(live);
  LogCapture log;
  // Each cut stops before the last item; the last four bytes (the root's end
  // marker) may be missing, as the container allows.
  for (size_t cut = 0; cut + 4 < file.size(); ++cut) {
    log.Clear();
    ASSERT_NE(live.LoadFromMemory(file.data(), cut, "cut.bxe"), 0) << cut;
    ASSERT_GE(log.lines, 1) << cut;
    ASSERT_EQ(Fingerprint(live), before) << cut;
  }
}

TEST_F(CompiledFileTest, FlippedBytesNeverCrashAndFailCleanly) {
  Bytes file = SaveProgram(false);
  ScriptVM live(block_, 16);
  LogCapture log;
  for (size_t i = 0; i < file.size(); ++i) {
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      Bytes bad = file;
      bad[i] ^= x;
      ScriptVM vm(block_, 16);
      int rc = vm.LoadFromMemory(bad.data(), bad.size(), "flipped.bxe");
      if (rc != 0) {
        EXPECT_EQ(vm.Image().CodeCount(), 0u);
      }
    }
  }
}

TEST_F(CompiledFileTest, CraftedFilesAreRejected) {
  // Each case builds a root chunk with one damaged part; it is loaded over a
  // good program (2 strings, 3 natives, 2 globals, 11 instructions), whose
  // tables stand for the chunks the crafted file leaves out.
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> body;
    const char* logged;
  };
  // Two instructions, the second one under test. The file brings its own
  // (empty) module list, so that the good program's entries, which lie
  // beyond these two instructions, do not stop the load first.
  auto code = [](ChunkWriter& w, int32_t op, uint32_t word, uint8_t type, uint8_t mode,
                 uint16_t count) {
    w.BeginChunk(5);
    w.WriteInt(1);
    w.BeginChunk(32, "<export>");
    w.WriteInt(0);
    w.WriteEnd();
    w.EndChunk();
    w.WriteEnd();
    w.EndChunk();
    w.BeginChunk(6);
    w.WriteInt(2);
    uint8_t ins[24] = {};
    std::memcpy(ins + 12, &op, 4);
    std::memcpy(ins + 16, &word, 4);
    ins[20] = type;
    ins[21] = mode;
    std::memcpy(ins + 22, &count, 2);
    w.WriteBytes(ins, 24);
    w.WriteEnd();
    w.EndChunk();
  };
  const Case cases[] = {
      {"huge global count",
       [](ChunkWriter& w) {
         w.BeginChunk(3);
         w.WriteInt(0x7FFFFFFF);
         w.WriteEnd();
         w.EndChunk();
       },
       "global count"},
      {"global text without terminator",
       [](ChunkWriter& w) {
         w.BeginChunk(3);
         w.WriteInt(1);
         w.WriteU32(1);
         w.WriteU32(2);
         w.WriteBytes("ab", 2);
         w.WriteEnd();
         w.EndChunk();
       },
       "terminator"},
      {"instruction count beyond the data",
       [](ChunkWriter& w) {
         w.BeginChunk(6);
         w.WriteInt(1000);
         w.WriteEnd();
         w.EndChunk();
       },
       "instruction count"},
      {"string offset outside the text",
       [](ChunkWriter& w) {
         w.BeginChunk(4);
         w.BeginChunk(17);
         w.WriteInt(2);
         w.WriteBytes("a", 2);
         w.WriteEnd();
         w.EndChunk();
         w.BeginChunk(18);
         w.WriteInt(1);
         w.WriteU32(7);
         w.WriteEnd();
         w.EndChunk();
         w.EndChunk();
       },
       "offset"},
      {"push of a string the pool lacks",
       [&](ChunkWriter& w) { code(w, OpPushString, 3, 0, 0, 0); }, "names string 3 of 2"},
      {"call of a native the program lacks",
       [&](ChunkWriter& w) { code(w, OpCallNative, 7, 0, 0, 1); }, "names native 7 of 3"},
      {"jump far past the code",
       [&](ChunkWriter& w) { code(w, OpJump, 50, 0, 0, 0); }, "names code address 50 of 2"},
      {"store into a global the table lacks",
       [&](ChunkWriter& w) { code(w, OpStore, 4, SVT_REFERENCE, REF_GLOBAL, 0); },
       "names global 4 of 2"},
      {"entry beyond the code",
       [](ChunkWriter& w) {
         w.BeginChunk(5);
         w.WriteInt(1);
         w.BeginChunk(32, "<export>");
         w.WriteInt(1);
         w.BeginChunk(48, "main");
         w.BeginChunk(50);
         w.WriteU32(90);
         w.EndChunk();
         w.EndChunk();
         w.WriteEnd();
         w.EndChunk();
         w.WriteEnd();
         w.EndChunk();
       },
       "starts at 90"},
      {"more modules announced than present",
       [](ChunkWriter& w) {
         w.BeginChunk(5);
         w.WriteInt(3);
         w.BeginChunk(32, "<export>");
         w.WriteInt(0);
         w.WriteEnd();
         w.EndChunk();
         w.WriteEnd();
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.WriteU32(0);
         w.EndChunk();
       },
       "module 1 of 3 is missing"},
      {"a native chunk with the wrong identifier",
       [](ChunkWriter& w) {
         w.BeginChunk(7);
         w.WriteInt(1);
         w.BeginChunk(32, "print");
         w.EndChunk();
         w.WriteEnd();
         w.EndChunk();
       },
       "where native 0 should be"},
      {"the code chunk twice",
       [&](ChunkWriter& w) {
         code(w, OpPop, 0, 0, 0, 0);
         code(w, OpPop, 0, 0, 0, 0);
       },
       "appears twice"},
      {"too many parameters",
       [](ChunkWriter& w) {
         w.BeginChunk(5);
         w.WriteInt(1);
         w.BeginChunk(32, "<export>");
         w.WriteInt(1);
         w.BeginChunk(48, "main");
         w.BeginChunk(49);
         w.WriteInt(-1);
         w.WriteEnd();
         w.EndChunk();
         w.EndChunk();
         w.WriteEnd();
         w.EndChunk();
         w.WriteEnd();
         w.EndChunk();
       },
       "parameter count"},
  };
  Bytes good = SaveProgram(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptVM live(block_, 16);
    ASSERT_EQ(live.LoadFromMemory(good.data(), good.size(), "good"), 0);
    std::string before = Fingerprint(live);
    Crafter crafted;
    crafted.w.BeginChunk(2);
    c.body(crafted.w);
    crafted.w.EndChunk();
    Bytes bad = crafted.Finish();
    LogCapture log;
    EXPECT_NE(live.LoadFromMemory(bad.data(), bad.size(), "crafted.bxe"), 0);
    EXPECT_NE(log.text.find(c.logged), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("crafted.bxe"), std::string::npos);
    EXPECT_EQ(Fingerprint(live), before);
  }
}

TEST_F(CompiledFileTest, UnknownChunksAreSkippedAndOperandsCannotClaimStorage) {
  Crafter crafted;
  ChunkWriter& w = crafted.w;
  w.BeginChunk(2);
  w.BeginChunk(99, "future");
  w.WriteInt(1234);
  w.EndChunk();
  w.BeginChunk(6);
  w.WriteInt(3);
  uint8_t ins[36] = {};
  int32_t op = OpPushConst;
  std::memcpy(ins + 12, &op, 4);
  uint32_t fake = 0x12345678;  // a "pointer" to text
  std::memcpy(ins + 16, &fake, 4);
  ins[20] = SVT_STRING;
  std::memcpy(ins + 24, &op, 4);
  std::memcpy(ins + 28, &fake, 4);
  ins[32] = SVT_OBJECT;
  ins[33] = SCRIPT_MODE_VM_OBJECT;
  w.WriteBytes(ins, sizeof(ins));
  w.WriteEnd();
  w.EndChunk();
  w.EndChunk();
  Bytes file = crafted.Finish();
  ScriptVM vm(block_, 16);
  ASSERT_EQ(vm.LoadFromMemory(file.data(), file.size(), "future.bxe"), 0);
  ASSERT_EQ(vm.Image().CodeCount(), 3u);
  EXPECT_EQ(vm.Image().Code()[1].operand.Type(), SVT_STRING);
  EXPECT_FALSE(vm.Image().Code()[1].operand.OwnsStorage());
  EXPECT_STREQ(vm.Image().Code()[1].operand.Text(), "");
  EXPECT_FALSE(vm.Image().Code()[2].operand.IsVmObject());
  EXPECT_EQ(vm.Image().Code()[2].operand.Handle(), fake);
  EXPECT_EQ(vm.Image().CurrentModule(), nullptr);  // a file without modules
}

TEST_F(CompiledFileTest, AnOverflowedImageIsNotSaved) {
  LogCapture log;
  ScriptVM vm(block_, 2, 2);
  vm.Builder()->EmitOp(OpPop, 0);
  vm.Builder()->EmitOp(OpPop, 0);
  void* data = nullptr;
  size_t size = 0;
  EXPECT_NE(vm.SaveToMemory(&data, &size), 0);
  EXPECT_EQ(data, nullptr);
}

// The file a builder writes from its code as it lies, as bndc writes it,
// holds the bytes of the one its image writes: with a long string pool,
// with more instructions than one encoding run or one stretch of packed
// code, with a container larger than the code array, with many modules,
// with texts longer than the whole array, and with an operand that holds
// storage; a builder that keeps its code packed writes the same bytes from
// its compact records, and from code that took the file's form at an
// opcode with no compact record.
TEST_F(CompiledFileTest, TheFileWrittenFromTheBuilderIsTheFileWrittenApart) {
  struct Case {
    const char* name;
    uint32_t capacity, texts, textLength, instructions;
    bool ownedOperand;
    int modules;
    bool wideOpcode;  // an opcode past a byte first, which has no compact record
  };
  const Case cases[] = {
      {"long pool, many runs", 8192, 600, 24, 5000, false, 0, false},
      {"container outgrows the array", 400, 150, 32, 399, false, 0, false},
      {"the modules outgrow the array", 2048, 300, 24, 2000, false, 1500, false},
      {"head longer than the array", 64, 40, 200, 60, false, 0, false},
      {"an operand holds storage", 4096, 300, 24, 3000, true, 0, false},
      {"head past the packed code's gap", 8192, 5000, 24, 5200, false, 0, false},
      {"no room for the head and the packed code", 6000, 4000, 24, 5990, false, 0, false},
      {"an opcode past a byte", 4096, 300, 24, 3000, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto build = [&c, this](ScriptVM& vm) {
      ScriptBuilder& b = *vm.Builder();
      if (c.wideOpcode) b.EmitOp(0x1234, 0);
      BuildProgram(vm, 0, c.modules);
      for (uint32_t i = 0; i < c.texts; ++i) {
        std::string text = std::to_string(i) + ":";
        text.resize(c.textLength, static_cast<char>('a' + i % 26));
        b.EmitText(OpPushString, text.c_str());
      }
      ScriptValue owned;
      owned.SetString("kept by the operand");
      if (c.ownedOperand) b.EmitValue(OpPushConst, owned);
      for (uint32_t i = 0; b.Pc() < c.instructions; ++i) {
        ScriptValue number;
        number.SetFloat(0.25f * static_cast<float>(i));
        switch (i % 3) {
          case 0: b.EmitOp(OpJump, static_cast<int32_t>(i)); break;
          case 1: b.EmitValue(OpPushConst, number); break;
          default: b.EmitPair(OpCallNative, static_cast<int32_t>(i % 3), static_cast<int32_t>(i)); break;
        }
      }
      ASSERT_FALSE(b.EmitOverflowed());
    };
    Bytes apart, over, packed;
    {
      ScriptVM vm(block_, c.capacity, 16);
      ASSERT_TRUE(vm.Builder()->KeepCodePacked());
      build(vm);
      packed = SaveFromBuilder(*vm.Builder());
    }
    {
      ScriptVM vm(block_, c.capacity, 16);
      build(vm);
      apart = Save(vm, false);
    }
    {
      ScriptVM vm(block_, c.capacity, 16);
      build(vm);
      over = SaveFromBuilder(*vm.Builder());
    }
    EXPECT_GT(apart.size(), static_cast<size_t>(c.instructions) * 12);
    if (c.modules > 0) {
      EXPECT_GT(apart.size(), static_cast<size_t>(c.capacity) * sizeof(ScriptInstruction));
    }
    EXPECT_EQ(over, apart);
    EXPECT_EQ(packed, apart);
  }
}

// The code check of a program kept packed (one function decoded at a time)
// finds what the check of the same program as a whole array finds: a sound
// program, a jump out of its function, an operand holding storage, a
// function without a return, a return whose frame differs from another's.
// Instructions emitted after the fix-up and the packed fix-ups themselves
// are read as well.
TEST_F(CompiledFileTest, TheCheckOfPackedCodeFindsWhatTheCheckOfTheArrayFinds) {
  enum Fault { kNone, kJumpOut, kOwnedOperand, kNoReturn, kFramesDiffer };
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {{"sound", kNone},
               {"jump out of the function", kJumpOut},
               {"operand holds storage", kOwnedOperand},
               {"no return", kNoReturn},
               {"returns drop different frames", kFramesDiffer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPackedCheckFindsWhatTheArrayFinds(256, c.fault == kNone, [&c](ScriptBuilder& b) {
      // F calls Third, which is written after it: their enters, returns and
      // the call wait for the fix-up at the end.
      ScriptSymbol f = Function("F", 1, 0), third = Function("Third", 0, 0);
      b.EmitSymbol(OpEnter, &f);
      b.EmitSymbol(OpCall, &third);
      b.EmitOp(OpPop, 0);
      b.EmitSymbol(OpReturn, &f);
      third.address = static_cast<int32_t>(b.Pc());
      b.EmitSymbol(OpEnter, &third);
      ScriptValue v;
      v.SetInt(3);
      b.EmitValue(OpPushConst, v);
      b.EmitOp(OpPop, 0);
      if (c.fault == kJumpOut) b.EmitOp(OpJump, 1);
      if (c.fault == kOwnedOperand) {
        v.SetString("owned");
        b.EmitValue(OpPushConst, v);
        b.EmitOp(OpPop, 0);
      }
      if (c.fault == kFramesDiffer) b.EmitOp(OpReturn, 0)->operand.SetWord(5);
      if (c.fault != kNoReturn) b.EmitSymbol(OpReturn, &third);
      b.FixUp();
    });
  }
}

// The check of packed code reads it a stretch at a time, the stretch
// following the scan and each function judged again on its own: over
// functions longer than a stretch, a function whose trace prologue starts
// in the stretch before its enter, and calls of functions written later, it
// finds what the check of the array finds, faults in the middle of a
// function three stretches long included.
TEST_F(CompiledFileTest, TheCheckOfPackedCodeAStretchAtATimeFindsWhatTheArrayFinds) {
  enum Fault { kNone, kJumpOut, kFramesDiffer };
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {{"sound", kNone}, {"jump out of the function", kJumpOut}, {"returns drop different frames", kFramesDiffer}};
  // Where each function starts: the fourth's prologue of three trace
  // instructions starts a stretch (4096 instructions) boundary's width
  // before its enter, and the fifth is three stretches long.
  const uint32_t entries[] = {1, 3001, 8001, 3 * 4096 - 1, 12400, 25000, 25010};
  constexpr int kFunctions = 6;
  constexpr int kLong = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPackedCheckFindsWhatTheArrayFinds(32768, c.fault == kNone, [&](ScriptBuilder& b) {
      ScriptSymbol symbols[kFunctions];
      for (int k = 0; k < kFunctions; ++k) symbols[k] = Function("F", static_cast<int32_t>(entries[k]), 0);
      ScriptValue v;
      v.SetInt(1);
      for (int k = 0; k < kFunctions; ++k) {
        ASSERT_EQ(b.Pc(), entries[k]);
        if (k == 3)
          for (int t = 0; t < 3; ++t) b.EmitOp(OpStepLine, 10 + t);
        b.EmitSymbol(OpEnter, &symbols[k]);
        if (k + 1 < kFunctions) {
          b.EmitSymbol(OpCall, &symbols[k + 1]);
          b.EmitOp(OpPop, 0);
        }
        // The body up to the function's return, the fault half way.
        const uint32_t end = entries[k + 1] - 1;
        const uint32_t middle = b.Pc() + (end - b.Pc()) / 2;
        while (b.Pc() < end) {
          if (k == kLong && b.Pc() >= middle && c.fault != kNone) {
            if (c.fault == kJumpOut) b.EmitOp(OpJump, 1);
            if (c.fault == kFramesDiffer) b.EmitOp(OpReturn, 0)->operand.SetWord(5);
            b.EmitOp(OpStepLine, 1);
            break;
          }
          if (end - b.Pc() == 1) {
            b.EmitOp(OpStepLine, 1);
            continue;
          }
          b.EmitValue(OpPushConst, v);
          b.EmitOp(OpPop, 0);
        }
        while (b.Pc() < end) b.EmitOp(OpStepLine, 1);
        b.EmitSymbol(OpReturn, &symbols[k]);
      }
      EXPECT_EQ(b.Pc(), entries[kFunctions]);
      b.FixUp();
    });
  }
}

// The check run alone (bndc's, before it writes) keeps no decoded code and
// makes none of the interpreter's choices; it must still pass and fail what
// the load-time check does, with the same failure text. Of two faults on
// the two ways out of a branch, both name the one on the jump's side: the
// jump's target is followed first.
TEST_F(CompiledFileTest, TheCheckAloneFindsWhatTheLoadTimeCheckFinds) {
  enum Fault { kNone, kUnderflow, kJumpOut, kBothBranches, kFramesDiffer };
  const struct {
    const char* name;
    Fault fault;
    const char* finds;  // part of the failure text, or null when it passes
  } cases[] = {{"sound", kNone, nullptr},
               {"stack underflow", kUnderflow, "stack underflow"},
               {"jump out of the function", kJumpOut, "leaves the function"},
               {"a fault on each side of a branch", kBothBranches, "global 999 does not exist"},
               {"returns drop different frames", kFramesDiffer,
                "returns drop 5 slots where another return drops 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string found[2];
    bool passed[2] = {};
    for (int alone = 0; alone < 2; ++alone) {
      ScriptVM vm(block_, 256, 16, 64);
      ScriptBuilder& b = *vm.Builder();
      ScriptSymbol f = Function("F", 1, 0);
      b.EmitSymbol(OpEnter, &f);
      ScriptValue zero;
      zero.SetInt(0);
      b.EmitValue(OpPushConst, zero);
      ScriptInstruction* branch = b.EmitOp(OpJumpIfZero, 0);
      if (c.fault != kBothBranches) b.EmitValue(OpPushConst, zero);
      if (c.fault == kUnderflow) b.EmitOp(OpPop, 0);
      b.EmitOp(OpPop, 0);
      if (c.fault == kJumpOut) b.EmitOp(OpJump, 200);
      b.EmitSymbol(OpReturn, &f);
      branch->operand.SetWord(b.Pc());
      if (c.fault == kBothBranches) {
        b.EmitOp(OpPushVar, 0)->operand.SetReference(999, REF_GLOBAL);
      } else {
        b.EmitValue(OpPushConst, zero);
      }
      b.EmitOp(OpPop, 0);
      if (c.fault == kFramesDiffer) {
        b.EmitOp(OpReturn, 0)->operand.SetWord(5);
        b.EmitOp(OpReturn, 0)->operand.SetWord(7);
      }
      b.EmitSymbol(OpReturn, &f);
      b.FixUp();
      b.LendEmittedCode();
      passed[alone] = alone ? vm.Machine().CheckCode() : vm.Machine().Verify();
      found[alone] = vm.Machine().RunState().Failure();
    }
    EXPECT_EQ(passed[0], c.finds == nullptr) << found[0];
    if (c.finds != nullptr) {
      EXPECT_NE(found[0].find(c.finds), std::string::npos) << found[0];
    }
    EXPECT_EQ(passed[1], passed[0]);
    EXPECT_EQ(found[1], found[0]);
  }
}

// While it writes a function, a packed builder shows the compiler that
// function's instructions only: those before it are packed and out of
// reach, and a fresh slot of the window is all zero again.
TEST_F(CompiledFileTest, APackedBuilderShowsOnlyTheFunctionBeingWritten) {
  ScriptVM vm(block_, 64, 16);
  ScriptBuilder& b = *vm.Builder();
  ASSERT_TRUE(b.KeepCodePacked());
  ScriptSymbol f = Function("F", 0, 0), g = Function("G", 0, 0);
  f.address = static_cast<int32_t>(b.Pc());
  b.EmitSymbol(OpEnter, &f);
  ScriptValue v;
  v.SetFloat(2.5f);
  b.EmitValue(OpPushConst, v);
  b.EmitOp(OpPop, 0);
  b.EmitSymbol(OpReturn, &f);
  EXPECT_NE(vm.Image().Instruction(2), nullptr);
  g.address = static_cast<int32_t>(b.Pc());
  b.EmitSymbol(OpEnter, &g);
  EXPECT_EQ(vm.Image().Instruction(2), nullptr);
  EXPECT_EQ(vm.Image().Instruction(static_cast<uint32_t>(g.address)), b.LastInstruction());
  ScriptInstruction* fresh = b.EmitOp(OpPop, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->operand.Type(), SVT_NONE);
  EXPECT_EQ(fresh->operand.Word(), 0u);
  EXPECT_EQ(fresh->fixup, 0u);
  // Packed code is for the check and the file only: a machine does not run
  // it.
  b.EmitSymbol(OpReturn, &g);
  b.FixUp();
  b.LendEmittedCode();
  EXPECT_NE(vm.Image().PackedCode(), nullptr);
  EXPECT_FALSE(vm.Machine().Verify());
  EXPECT_NE(std::string(vm.Machine().RunState().Failure()).find("packed"), std::string::npos);
  // Asked once instructions are written, a builder stays as it is.
  ScriptVM late(block_, 64, 16);
  late.Builder()->EmitOp(OpPop, 0);
  EXPECT_FALSE(late.Builder()->KeepCodePacked());
  EXPECT_FALSE(late.Builder()->CodePacked());
}

// A packed builder notes each instruction that waits for its fix-up by
// where its compact record lies; when a later function holds an opcode past
// a byte, the code leaves the compact form and every noted instruction must
// still be found. Each function calls the next one, written after it, and
// enters, returns and is called with its own counts, so that a fix-up
// applied to the wrong instruction changes the file. The packed file must
// be the one the whole array gives.
TEST_F(CompiledFileTest, APackedBuildersFixUpsLandOnTheirInstructionsAfterTheCodeLeavesTheCompactForm) {
  constexpr int kFunctions = 12;
  const struct {
    const char* name;
    int wideIn;  // the function that holds the wide opcode, or -1
  } cases[] = {{"compact to the end", -1}, {"wide opcode in the first", 0}, {"wide opcode midway", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file[2];
    for (int packed = 0; packed < 2; ++packed) {
      ScriptVM vm(block_, 512, 16);
      ScriptBuilder& b = *vm.Builder();
      if (packed) {
        ASSERT_TRUE(b.KeepCodePacked());
      }
      ScriptSymbol symbols[kFunctions + 1];
      for (int k = 0; k <= kFunctions; ++k) {
        symbols[k] = Function("F", 0, k % 4);
        symbols[k].frameSize = k % 4 + k;
      }
      for (int k = 0; k <= kFunctions; ++k) {
        symbols[k].address = static_cast<int32_t>(b.Pc());
        b.EmitSymbol(OpEnter, &symbols[k]);
        if (k == c.wideIn) b.EmitOp(0x1234, 0);
        ScriptValue v;
        v.SetInt(k + 1);
        b.EmitValue(OpPushConst, v);
        b.EmitOp(OpPop, 0);
        if (k < kFunctions) {
          b.EmitSymbol(OpPushFunction, &symbols[k + 1]);
          b.EmitOp(OpPop, 0);
          b.EmitSymbol(OpCall, &symbols[k + 1]);
        }
        b.EmitSymbol(k % 2 != 0 ? OpReturnValue : OpReturn, &symbols[k]);
      }
      b.FixUp();
      ASSERT_FALSE(b.EmitOverflowed());
      file[packed] = SaveFromBuilder(b);
    }
    EXPECT_FALSE(file[0].empty());
    EXPECT_EQ(file[1], file[0]);
  }
}

// The command-line compiler writes the very file the engine's own facade
// writes for the same source (forced compile, bndc's default code capacity
// and the game's globals and stack): the game's scripts whole, a program
// with includes, and a source with an error, for which neither writes a file.
// Includes and the file names kept in the file are taken from the working
// folder, so both compile from the same one. A program long enough that
// bndc keeps its code packed (its later functions written in a window of
// their own) has jumps to jumps in every function, which the compiler
// threads within the function it is writing.
TEST_F(CompiledFileTest, BndcWritesTheFileTheFacadeWrites) {
  const std::string source = zdtest::SourceDir();
  const std::string bndc = zdtest::ProgramPath("bndc");
  const std::string dir = ScratchDir();
  {
    std::ofstream longProgram(dir + "/long.bnd");
    for (int i = 0; i < 2500; ++i)
      longProgram << "func i32x F" << i << "(i32x a) {\n  var i32x r;\n  r = " << i << ";\n"
                  << "  while (a > 0) {\n    a = a - 1;\n    if (a % 3 == 0) r = r + 1;\n"
                  << "    else if (a % 3 == 1) r = r * 2;\n    else r = r - 3;\n  }\n  return r;\n}\n";
  }
  struct Case {
    std::string runFrom, file;
    bool compiles;
  };
  const Case cases[] = {{source + "/data", "scripts/game.bnd", true},
                        {source + "/data", "scripts/season.bnd", true},
                        {source + "/tests/script/scripts", "include.bnd", true},
                        {source + "/tests/script/scripts", "error_type.bnd", false},
                        {dir, "long.bnd", true}};
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string byFacade = dir + "/facade.bxe", byBndc = dir + "/bndc.bxe";
    std::remove(byFacade.c_str());
    std::remove(byBndc.c_str());
    const std::string command =
        "cd '" + c.runFrom + "' && '" + bndc + "' '" + c.file + "' '" + byBndc + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.compiles ? 0 : 1);
    ASSERT_EQ(chdir(c.runFrom.c_str()), 0);
    {
      LogCapture log;
      Parser facade(c.file.c_str(), byFacade.c_str(), ScriptLoadLimits().maxCode, kGameScriptSizes.globals,
                    kGameScriptSizes.stackSlots, nullptr, true);
      EXPECT_EQ(facade.Ok(), c.compiles) << facade.Report();
    }
    ASSERT_EQ(chdir(here), 0);
    std::ifstream facadeFile(byFacade, std::ios::binary), bndcFile(byBndc, std::ios::binary);
    EXPECT_EQ(facadeFile.is_open(), c.compiles);
    EXPECT_EQ(bndcFile.is_open(), c.compiles);
    const Bytes facadeBytes{std::istreambuf_iterator<char>(facadeFile), std::istreambuf_iterator<char>()};
    const Bytes bndcBytes{std::istreambuf_iterator<char>(bndcFile), std::istreambuf_iterator<char>()};
    EXPECT_EQ(facadeBytes, bndcBytes);
    if (c.compiles) {
      EXPECT_GT(bndcBytes.size(), 100u);
    }
  }
  for (const char* file : {"/facade.bxe", "/facade.bxe.names", "/bndc.bxe", "/bndc.bxe.names", "/long.bnd"})
    std::remove((dir + file).c_str());
  rmdir(dir.c_str());
}
