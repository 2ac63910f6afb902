// The names file beside a compiled script file: a program compiled by bndc
// and run by bndrun in another process names its functions that no module
// exports in its faults and stops; a names file that is missing, stale,
// damaged or crafted is ignored with one log line, and the functions are
// named by their address.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"
#include "fuzz/NamesFileFuzz.h"
#include "script/Parser.h"
#include "script/ScriptFunctionNames.h"
#include "script/ScriptNamesFile.h"
#include "script/ScriptVM.h"
#include "tests/core/ChildProgram.h"
#include "tests/core/FuzzReplay.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

// Deep recurses until the stack is full; Spin never returns.
constexpr const char* kProgram =
    "func void Deep(i32x n) { Deep(n + 1); }\n"
    "func void Spin() {\n"
    "  var i32x i;\n"
    "  i = 0;\n"
    "  while (1) { i = i + 1; }\n"
    "}\n"
    "export func void Overflow() { Deep(0); }\n"
    "export func void Loop() { FOO \"looping\"; Spin(); }\n";

// Every refusal log line ends with this text, after the file's path and the reason; the tests
// below look for it to confirm the reader fell back to naming functions by address.
constexpr const char* kByAddress = "; the functions no module exports are named by their address\n";

// bndc compiles in one child process and bndrun runs in others, so the names can only reach bndrun
// through the prog.bxe.names file written beside the compiled file.
TEST(NamesFile, AProgramLoadedInAnotherRunNamesItsFunctions) {
  ScratchDir folder;
  WriteWholeFile(folder / "prog.bnd", kProgram);
  zdtest::ChildOptions options;
  options.folder = folder.path;
  options.deadlineSeconds = 60;
  const zdtest::ChildRun compiled = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"prog.bnd", "prog.bxe"}, options);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.Show();
  // The compiler writes the names file next to its output, as "prog.bxe.names" for "prog.bxe"; the
  // run cases depend on it being there.
  ASSERT_TRUE(std::filesystem::exists(folder / "prog.bxe.names"));
  // The source is gone: the runs below have only the compiled file.
  std::filesystem::remove(folder / "prog.bnd");

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool namesFile;
    const char* what;
    const char* where;
  };
  // Order matters: the third case deletes the names file and nothing writes it again, so the
  // fourth case also runs without it. The overflow case pins the exact address, while the stop
  // case checks only the prefix before Spin's address.
  const Case cases[] = {
      {"overflow", {"prog.bxe", "Overflow"}, true, "Script run-time error: stack overflow", " in 'Deep'\n"},
      {"stop", {"prog.bxe", "Loop", "--seconds", "1"}, true, "Script: the run's time limit stopped the script",
       " in 'Spin'\n"},
      {"overflow, no names file", {"prog.bxe", "Overflow"}, false, "Script run-time error: stack overflow",
       " in the function at 1\n"},
      {"stop, no names file", {"prog.bxe", "Loop", "--seconds", "1"}, false,
       "Script: the run's time limit stopped the script", " in the function at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing an absent file is not an error, so the fourth case removing it again is harmless.
    if (!c.namesFile) std::filesystem::remove(folder / "prog.bxe.names");
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndrun"), c.arguments, options);
    // A run killed by the harness deadline fails here; each case has to end through the script's
    // own fault or its one-second time limit.
    EXPECT_FALSE(r.killed) << r.Show();
    const size_t line = r.output.find(c.what);
    ASSERT_NE(line, std::string::npos) << r.Show();
    // Cuts out the line that holds the fault message, through its newline, so the function's name
    // or address must be on that same line.
    const std::string said = r.output.substr(line, r.output.find('\n', line) + 1 - line);
    EXPECT_NE(said.find(c.where), std::string::npos) << said;
    // The "no names file" line must appear exactly in the cases run without the file, and never
    // when the file is present.
    EXPECT_EQ(r.Has(std::string("prog.bxe.names: no names file") + kByAddress), !c.namesFile) << r.Show();
  }
}

// bndc refuses an output whose names file would be its source.
TEST(NamesFile, BndcNeverWritesTheNamesOverItsSource) {
  ScratchDir folder;
  WriteWholeFile(folder / "prog.bxe.names", kProgram);
  zdtest::ChildOptions options;
  options.folder = folder.path;
  options.deadlineSeconds = 60;
  // The input is named after what the output's names file would be, so writing names for
  // "prog.bxe" would overwrite the source.
  const zdtest::ChildRun r =
      zdtest::RunChild(zdtest::ProgramPath("bndc"), {"prog.bxe.names", "prog.bxe"}, options);
  EXPECT_EQ(r.exitCode, 1) << r.Show();
  EXPECT_TRUE(r.Has("bndc: prog.bxe.names is the input file prog.bxe.names; nothing is written")) << r.Show();
  // The source must be unchanged byte for byte, and no compiled file may be left behind.
  EXPECT_EQ(ReadWholeFile(folder / "prog.bxe.names"), kProgram);
  EXPECT_FALSE(std::filesystem::exists(folder / "prog.bxe"));
}

// A names file's fields, written as the writer lays them out; the cases
// change one each.
struct Entry {
  // The length is kept apart from the name so that a case can make the two disagree, as "a length
  // past the file" does.
  uint32_t address;
  uint32_t length;
  std::string name;
};
// The defaults (root chunk 1, version 1, an end item) describe a valid file; the fixture fills in
// the key, the code count and the entries.
struct Fields {
  uint32_t root = 1;
  int32_t version = 1;
  ScriptFileKey key;
  uint32_t codeCount = 0;
  // count is written as given, not taken from entries.size(), so a case can claim more functions
  // than it writes, or a negative number.
  int32_t count = 0;
  std::vector<Entry> entries;
  bool end = true;
};

// The writes must keep the reader's order: one root chunk holding the version, the key's size and
// CRC, the code count, the function count, then each entry's address, length and raw name bytes,
// and last the end item.
void WriteFields(const std::string& path, const Fields& f) {
  ChunkWriter w(nullptr);
  ASSERT_EQ(w.Open(path.c_str(), 0, 0), 0);
  w.BeginChunk(f.root);
  w.WriteInt(f.version);
  w.WriteU32(f.key.size);
  w.WriteU32(f.key.crc);
  w.WriteU32(f.codeCount);
  w.WriteInt(f.count);
  for (const Entry& e : f.entries) {
    w.WriteU32(e.address);
    w.WriteU32(e.length);
    w.WriteBytes(e.name.data(), e.name.size());
  }
  // The end item can be left out so that a truncated file can be tested.
  if (f.end) w.WriteEnd();
  w.EndChunk();
  ASSERT_EQ(w.Close(), 0);
}

// SetUp compiles kProgram with the real Parser, which writes prog.bxe and its names file. It
// copies out the compiler's name entries, loads prog.bxe into a ScriptVM to get its key and code
// count, and builds good_, a Fields that reproduces the written names file.
class NamesFileRead : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x1000000, "names");
    WriteWholeFile(dir_ / "prog.bnd", kProgram);
    {
      Parser parser((dir_ / "prog.bnd").c_str(), bxe_.c_str(), 0x1000, 64, 256, nullptr, true);
      ASSERT_TRUE(parser.Ok()) << parser.Report();
      compiled_ = parser.Program()->Image().FunctionNames().Entries();
    }
    vm_ = new ScriptVM(block_, 256);
    // Load fills key_ with the compiled file's key; every Read below is checked against that key.
    ASSERT_EQ(vm_->Load(bxe_.c_str(), &key_), 0);
    good_.key = key_;
    good_.codeCount = vm_->Image().CodeCount();
    good_.count = static_cast<int32_t>(compiled_.size());
    for (const ScriptFunctionNames::Entry& e : compiled_)
      good_.entries.push_back({e.address, static_cast<uint32_t>(e.name.size()), e.name});
  }
  void TearDown() override {
    delete vm_;
    delete block_;
    ValuePoolFixture::TearDown();
  }

  ScratchDir dir_;
  // dir_ is declared before these members, so it is constructed first and these initializers can
  // use its path.
  std::string bxe_ = dir_ / "prog.bxe";
  std::string names_ = dir_ / "prog.bxe.names";
  // The fixture owns block_ and vm_; TearDown deletes the VM before the block it was created on.
  MemoryBlock* block_ = nullptr;
  ScriptVM* vm_ = nullptr;
  ScriptFileKey key_;
  std::vector<ScriptFunctionNames::Entry> compiled_;
  Fields good_;
};

TEST_F(NamesFileRead, TheWrittenFileGivesTheCompilersNames) {
  // The program has four functions, and "Deep" comes first in the compiler's entries.
  ASSERT_EQ(compiled_.size(), 4u);
  EXPECT_EQ(compiled_[0].name, "Deep");
  ScriptFunctionNames names;
  LogCapture log;
  ASSERT_TRUE(ScriptNamesFile::Read(names_, key_, vm_->Image(), &names)) << log.text;
  ASSERT_EQ(names.Entries().size(), compiled_.size());
  for (size_t i = 0; i < compiled_.size(); ++i) {
    EXPECT_EQ(names.Entries()[i].address, compiled_[i].address);
    EXPECT_EQ(names.Entries()[i].name, compiled_[i].name);
  }
  EXPECT_EQ(log.lines, 0) << log.text;
  // The fields as the cases below write them make the same file.
  const std::string written = ReadWholeFile(names_);
  // Rewriting the file from good_ must give the same bytes, which shows that WriteFields lays the
  // fields out exactly as the compiler's writer does.
  WriteFields(names_, good_);
  EXPECT_EQ(ReadWholeFile(names_), written);
}

// Letters of Windows-1252 above the C1 range read as they are written.
TEST_F(NamesFileRead, AccentedLettersInANameAreKept) {
  Fields f = good_;
  f.entries[0].name = "D\xE9j\xE0Vu\xA0\xFF";
  // The length is reset because the replaced name has a different number of bytes.
  f.entries[0].length = static_cast<uint32_t>(f.entries[0].name.size());
  WriteFields(names_, f);
  ScriptFunctionNames names;
  LogCapture log;
  ASSERT_TRUE(ScriptNamesFile::Read(names_, key_, vm_->Image(), &names)) << log.text;
  ASSERT_EQ(names.Entries().size(), f.entries.size());
  EXPECT_EQ(names.Entries()[0].name, f.entries[0].name);
}

TEST_F(NamesFileRead, AStaleDamagedOrCraftedFileIsIgnoredWhole) {
  const std::string stale = "the names file belongs to another compiled file";
  const std::string damaged = "the names file is damaged";
  struct Case {
    const char* name;
    void (*change)(Fields&);
    const std::string& why;
    const char* detail;  // the reader's own line, null when there is none
  };
  // Key and code-count mismatches are logged as stale, and every other change as damaged. A null
  // detail means only the general line is checked.
  const Case cases[] = {
      {"another root chunk", [](Fields& f) { f.root = 9; }, damaged, "root chunk 9, a names file's is 1"},
      {"another version", [](Fields& f) { f.version = 2; }, damaged, "format version 2, this reader knows 1"},
      {"another size", [](Fields& f) { ++f.key.size; }, stale, nullptr},
      {"another checksum", [](Fields& f) { f.key.crc ^= 1; }, stale, nullptr},
      {"another code count", [](Fields& f) { ++f.codeCount; }, stale, nullptr},
      {"more functions than instructions", [](Fields& f) { f.count = static_cast<int32_t>(f.codeCount + 1); },
       damaged, nullptr},
      {"a count past the entries", [](Fields& f) { ++f.count; }, damaged, nullptr},
      {"a negative count", [](Fields& f) { f.count = -1; }, damaged, nullptr},
      {"a name of no bytes", [](Fields& f) { f.entries[0] = {f.entries[0].address, 0, ""}; }, damaged,
       "function 0 has a name of 0 bytes (1 to 200)"},
      {"a name past the longest kept",
       [](Fields& f) { f.entries[0] = {f.entries[0].address, 201, std::string(201, 'x')}; }, damaged,
       "function 0 has a name of 201 bytes (1 to 200)"},
      {"a length past the file", [](Fields& f) { f.entries.back().length = 0x7FFFFFF0u; }, damaged, nullptr},
      {"a name with a line end", [](Fields& f) { f.entries[1].name[1] = '\n'; }, damaged,
       "the name of function 1 holds a control character"},
      {"a name with byte 0x7F", [](Fields& f) { f.entries[1].name[0] = '\x7F'; }, damaged,
       "the name of function 1 holds a control character"},
      {"a name with a C1 control", [](Fields& f) { f.entries[1].name[1] = '\x9B'; }, damaged,
       "the name of function 1 holds a control character"},
      {"a name with byte 0x80", [](Fields& f) { f.entries[0].name[0] = '\x80'; }, damaged,
       "the name of function 0 holds a control character"},
      {"a name with a single quote", [](Fields& f) { f.entries[1].name[1] = '\''; }, damaged,
       "the name of function 1 holds a quote"},
      {"a name with a double quote", [](Fields& f) { f.entries[1].name.back() = '"'; }, damaged,
       "the name of function 1 holds a quote"},
      {"functions out of order", [](Fields& f) { std::swap(f.entries[0], f.entries[1]); }, damaged,
       "does not follow the one at"},
      {"two names at one address", [](Fields& f) { f.entries[1].address = f.entries[0].address; }, damaged,
       "does not follow the one at"},
      {"an address inside a function", [](Fields& f) { ++f.entries[1].address; }, damaged,
       "is no function's start in the code"},
      {"an address past the code", [](Fields& f) { f.entries.back().address = f.codeCount; }, damaged,
       "is no function's start in the code"},
      {"no end item", [](Fields& f) { f.end = false; }, damaged, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fields f = good_;
    c.change(f);
    WriteFields(names_, f);
    ScriptFunctionNames names;
    // The entry added beforehand shows that a failed Read clears the output, not just leaves it
    // unfilled.
    names.Add(0, "left over");
    LogCapture log;
    EXPECT_FALSE(ScriptNamesFile::Read(names_, key_, vm_->Image(), &names));
    EXPECT_TRUE(names.Empty());
    // The line reads path, ": ", the reason, then kByAddress, all as one string.
    EXPECT_NE(log.text.find(names_ + ": " + c.why + kByAddress), std::string::npos) << log.text;
    if (c.detail != nullptr) {
      EXPECT_NE(log.text.find(c.detail), std::string::npos) << log.text;
    }
  }
}

// A file larger than any names file, or a packed one that would inflate
// past that, is refused from its first bytes; a folder or another kind of
// file is no names file either.
TEST_F(NamesFileRead, ALargeFileIsRefusedBeforeItIsRead) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* detail;
  };
  const Case cases[] = {
      {"a file past the largest names file",
       [](const std::string& path) { std::filesystem::resize_file(path, ScriptNamesFile::kMaxFileBytes + 64); },
       "cannot read a file of"},
      {"a packed file that inflates past it",
       [](const std::string& path) {
         // The packed header: mark, raw size, packed size, then the bytes.
         const uint32_t header[3] = {0xFFFFFFFFu, 64u << 20, 1u << 20};
         std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
         bytes.resize(sizeof header + (1u << 20), '\0');
         WriteWholeFile(path, bytes);
       },
       "is above the limit of 16777216 bytes"},
      {"a folder",
       [](const std::string& path) {
         // The file written just before is removed so that a folder can take its name.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       nullptr},
      {"an empty file", [](const std::string& path) { WriteWholeFile(path, ""); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all is needed because the folder case leaves a directory at this path, which a plain
    // file write could not replace.
    std::filesystem::remove_all(names_);
    WriteFields(names_, good_);
    c.make(names_);
    ScriptFunctionNames names;
    LogCapture log;
    EXPECT_FALSE(ScriptNamesFile::Read(names_, key_, vm_->Image(), &names));
    EXPECT_TRUE(names.Empty());
    EXPECT_NE(log.text.find(names_ + ": "), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(kByAddress), std::string::npos) << log.text;
    if (c.detail != nullptr) {
      EXPECT_NE(log.text.find(c.detail), std::string::npos) << log.text;
    }
  }
}

// The inputs kept from fuzzing the reader go through the fuzz target's body.
// The key's checksum is the standard CRC-32 a names file written by any
// earlier build holds: zlib's crc32 of the same bytes, whatever the length
// and the alignment of the container (the folding routine takes the bytes in
// wide blocks and the ends apart).
TEST(NamesFile, TheKeyIsTheStandardCrcOfTheContainer) {
  const char check[] = "123456789";
  // The nine ASCII digits give the standard CRC-32 check value, and an empty range gives 0.
  EXPECT_EQ(ScriptFileKey::Of(check, 9).crc, 0xCBF43926u);
  EXPECT_EQ(ScriptFileKey::Of(check, 0).crc, 0u);
  std::vector<uint8_t> bytes(1 << 20);
  // A fixed-seed linear congruential generator fills the buffer so every run checks the same
  // bytes; taking the high bits avoids the short cycles of the low ones.
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
  }
  // The offsets shift the start off any alignment, and the sizes cover short tails, sizes just
  // over a block and the whole rest of the buffer.
  for (size_t offset : {size_t{0}, size_t{1}, size_t{7}, size_t{13}}) {
    for (size_t size : {size_t{1}, size_t{15}, size_t{64}, size_t{255}, size_t{4097}, bytes.size() - offset}) {
      const ScriptFileKey key = ScriptFileKey::Of(bytes.data() + offset, size);
      // crc32_z(0, Z_NULL, 0) yields zlib's starting value, and the second call then takes the CRC
      // over the same bytes the key hashed.
      const uLong expected = crc32_z(crc32_z(0L, Z_NULL, 0), bytes.data() + offset, size);
      EXPECT_EQ(key.crc, static_cast<uint32_t>(expected)) << "offset " << offset << ", size " << size;
      EXPECT_EQ(key.size, static_cast<uint32_t>(size));
    }
  }
}

// Each kept input is replayed through namesfuzz::Run, the same body the fuzzer drives.
TEST(NamesFile, KeptFuzzInputsReadSafely) { ReplayKeptFuzzInputs("names_file", namesfuzz::Run); }

}  // namespace
