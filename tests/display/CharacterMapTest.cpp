// Character map files: the text form with its fields, number forms and
// leniencies, the byte form, the limits, refusals, and a material's map
// read from files relative to the start directory.
#include <filesystem>
#include <string>

#include "DisplayTestSupport.h"
#include "core/Directory.h"
#include "render/text/CharacterMapFile.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

namespace {

bool Parse(const std::string& bytes, bool text, CharacterMap* out) {
  return ParseCharacterMap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text,
                           "test.def", out);
}

// (character, entry, value 1, value 2, value 3) of an entry.
struct Entry {
  uint8_t character;
  int entry;
  int v1, v2, v3;
};

void ExpectEntries(const CharacterMap& map, const std::vector<Entry>& entries, int count,
                   const std::string& what) {
  EXPECT_EQ(map.entries, count) << what;
  std::vector<int> expected(256, 0);
  for (const Entry& e : entries) expected[e.character] = e.entry;
  for (int c = 0; c < 256; ++c) EXPECT_EQ(map.map[c], expected[c]) << what << ": code " << c;
  for (const Entry& e : entries) {
    EXPECT_EQ(map.tables[0][e.entry], e.v1) << what << ": entry " << e.entry;
    EXPECT_EQ(map.tables[1][e.entry], e.v2) << what << ": entry " << e.entry;
    EXPECT_EQ(map.tables[2][e.entry], e.v3) << what << ": entry " << e.entry;
  }
}

}  // namespace

TEST(CharacterMapText, LinesGiveCharactersTheirEntries) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Entry> entries;  // the last entry of a character wins
    int count;
    int logLines;
  } cases[] = {
      {"two lines", "A\t0\t0\t0\nB\t1\t0\t0\n", {{'A', 0, 0, 0, 0}, {'B', 1, 1, 0, 0}}, 2, 0},
      {"number forms", "C\t0x1F2\t010\t-1\n", {{'C', 0, 0xF2, 8, 0xFF}}, 1, 0},
      {"saturated", "F\t99999999999999999999999\t-99999999999999999999999\t4294967297",
       {{'F', 0, 0xFF, 0, 1}}, 1, 0},
      {"tab and space characters", "\t\t5\t6\t7\n \t1\t2\t3", {{'\t', 0, 5, 6, 7}, {' ', 1, 1, 2, 3}}, 2, 0},
      {"any white space separates", "D 1  2\t \t3\nE\t4\t5\t6", {{'D', 0, 1, 2, 3}, {'E', 1, 4, 5, 6}}, 2, 0},
      {"no separator needed before a number", "G1\t2\t3", {{'G', 0, 1, 2, 3}}, 1, 0},
      {"CR, LF and backspaces end lines", "A\t1\t2\t3\r\b\b\nB\t4\t5\t6\r\n", {{'A', 0, 1, 2, 3}, {'B', 1, 4, 5, 6}}, 2, 0},
      {"character listed twice", "A\t1\t1\t1\nA\t2\t2\t2\n", {{'A', 1, 2, 2, 2}}, 2, 0},
      // The second line parses its character and first value only; the
      // others keep the first line's.
      {"partial line", "A\t1\t2\t3\nE\t7\n", {{'A', 0, 1, 2, 3}, {'E', 1, 7, 2, 3}}, 2, 1},
      // An empty line takes an entry with every value of the line before,
      // its character too.
      {"empty line", "A\t1\t2\t3\n\nB\t4\t5\t6", {{'A', 1, 1, 2, 3}, {'B', 2, 4, 5, 6}}, 3, 1},
      {"a first line that does not parse", "Z\nB\t4\t5\t6", {{'Z', 0, 0, 0, 0}, {'B', 1, 4, 5, 6}}, 2, 1},
      {"byte 26 ends the file", std::string("A\t1\t2\t3\n\x1A" "B\t4\t5\t6"), {{'A', 0, 1, 2, 3}}, 1, 0},
      {"NUL ends a line", std::string("A\t1\t2\0\t3\nB\t4\t5\t6", 17), {{'A', 0, 1, 2, 0}, {'B', 1, 4, 5, 6}}, 2, 1},
      {"hex prefix without digits", "H\t0x\t5\t6\nA\t1\t2\t3", {{'H', 0, 0, 0, 0}, {'A', 1, 1, 2, 3}}, 2, 1},
  };
  for (const auto& c : cases) {
    CharacterMap map;
    LogCapture log;
    ASSERT_TRUE(Parse(c.bytes, true, &map)) << c.what;
    ExpectEntries(map, c.entries, c.count, c.what);
    EXPECT_EQ(log.lines, c.logLines) << c.what << ": " << log.text;
  }
}

TEST(CharacterMapText, LimitsAndRefusals) {
  // 300 lines of one character: 256 entries, the rest ignored with a log
  // line (the character keeps the 256th entry).
  std::string many;
  for (int i = 0; i < 300; ++i) many += "a\t" + std::to_string(i) + "\t0\t0\n";
  CharacterMap map;
  LogCapture log;
  ASSERT_TRUE(Parse(many, true, &map));
  EXPECT_EQ(map.entries, 256);
  EXPECT_EQ(map.map['a'], 255);
  EXPECT_EQ(map.tables[0][255], 255);
  EXPECT_NE(log.text.find("300 lines"), std::string::npos);

  // A line longer than the line buffer is one entry; its tail is ignored.
  log.Clear();
  const std::string longLine = "L\t1\t2\t" + std::string(2000, ' ') + "3\nM\t4\t5\t6\n";
  ASSERT_TRUE(Parse(longLine, true, &map));
  ExpectEntries(map, {{'L', 0, 1, 2, 0}, {'M', 1, 4, 5, 6}}, 2, "long line");
  EXPECT_NE(log.text.find("longer than 1023"), std::string::npos);

  // Nothing to read, or no line that parses: refused, the map untouched.
  CharacterMap untouched;
  untouched.map['x'] = 7;
  untouched.entries = 9;
  for (const std::string& bad : {std::string(), std::string("\x1A" "A\t1\t2\t3"), std::string("\x89PNG\r\n\x1A"),
                                 std::string("A\nB\nC 1 2\n"), std::string(64, '\0')}) {
    log.Clear();
    CharacterMap out = untouched;
    EXPECT_FALSE(Parse(bad, true, &out)) << bad;
    EXPECT_EQ(out.map['x'], 7);
    EXPECT_EQ(out.entries, 9);
    EXPECT_EQ(log.lines, 1) << log.text;
  }
}

TEST(CharacterMapBytes, ByteNIsTheCharacterOfEntryN) {
  CharacterMap map;
  ASSERT_TRUE(Parse("ab", false, &map));
  ExpectEntries(map, {{'a', 0, 0, 10, 0}, {'b', 1, 0, 10, 0}}, 2, "ab");

  // Text-mode reading: a byte 26 ends the file.
  ASSERT_TRUE(Parse(std::string("xy\x1Az"), false, &map));
  ExpectEntries(map, {{'x', 0, 0, 10, 0}, {'y', 1, 0, 10, 0}}, 2, "byte 26");

  std::string all;
  for (int i = 0; i < 300; ++i) all += static_cast<char>(255 - (i % 256) == 26 ? 0 : 255 - (i % 256));
  LogCapture log;
  ASSERT_TRUE(Parse(all, false, &map));
  EXPECT_EQ(map.entries, 256);
  EXPECT_EQ(map.map[255], 0);
  EXPECT_EQ(map.map[0], 255);  // byte 26's place and code 0 both hold 0; the later wins
  EXPECT_EQ(log.lines, 1);
  EXPECT_FALSE(Parse("", false, &map));
}

TEST(CharacterMapNames, OnlyLowerCaseDefIsText) {
  EXPECT_TRUE(IsCharacterMapTextName("font.def"));
  EXPECT_TRUE(IsCharacterMapTextName("fonts\\big.def"));
  EXPECT_FALSE(IsCharacterMapTextName("font.DEF"));
  EXPECT_FALSE(IsCharacterMapTextName("font.Def"));
  EXPECT_FALSE(IsCharacterMapTextName("font.def.bak"));
  EXPECT_FALSE(IsCharacterMapTextName("def"));
  EXPECT_FALSE(IsCharacterMapTextName(nullptr));
}

namespace {

// A material of four areas (the identity map) and files written in a
// scratch folder, named relative to the start directory as scripts name them.
struct MaterialMapFiles : testing::Test {
  ScratchDir dir;
  TestMaterial font{{{8, 16}, {10, 16}, {12, 16}, {6, 16}}};

  std::string Write(const std::string& name, const std::string& bytes) {
    WriteWholeFile(dir / name, bytes);
    return std::filesystem::relative(dir / name, GetStartDirectory()).string();
  }
};

}  // namespace

TEST_F(MaterialMapFiles, TextAndByteFilesReplaceTheMap) {
  Material& m = font.material;
  EXPECT_TRUE(m.ReadMapIndex(Write("font.def", "A\t0\t0\t0\r\nB\t1\t0\t0\r\n").c_str()));
  EXPECT_EQ(m.GetArea('A'), m.AreaAt(0));
  EXPECT_EQ(m.GetArea('B'), m.AreaAt(1));
  EXPECT_EQ(m.GetArea('C'), m.AreaAt(0));
  EXPECT_EQ(m.GetArea(2), m.AreaAt(0));
  EXPECT_EQ(m.EntryTable(0)[1], 1);

  // Upper-case DEF is a byte file: CR LF reads as one line feed.
  EXPECT_TRUE(m.ReadMapIndex(Write("font.DEF", "a\r\nb").c_str()));
  EXPECT_EQ(m.GetArea('a'), m.AreaAt(0));
  EXPECT_EQ(m.GetArea('\n'), m.AreaAt(1));
  EXPECT_EQ(m.GetArea('b'), m.AreaAt(2));
  EXPECT_EQ(m.GetArea('\r'), m.AreaAt(0));
  EXPECT_EQ(m.EntryTable(1)[0], 10);
  EXPECT_EQ(m.EntryTable(1)[2], 10);
}

TEST_F(MaterialMapFiles, FilesThatCannotBeReadKeepTheMap) {
  Material& m = font.material;
  LogCapture log;
  for (const std::string& name : {Write("empty", ""), std::string("no/such/file.def"), Write("junk.def", "\x01\x02\x03")}) {
    EXPECT_FALSE(m.ReadMapIndex(name.c_str())) << name;
    for (uint32_t code = 0; code < 256; ++code) ASSERT_EQ(m.GetArea(code), m.AreaAt(code < 4 ? code : 0));
  }
  EXPECT_EQ(log.lines, 3) << log.text;
}

TEST_F(MaterialMapFiles, EntriesPastTheAreasDrawNothing) {
  Material& m = font.material;
  m.EntryTable(2)[5] = 42;
  LogCapture log;
  EXPECT_TRUE(m.ReadMapIndex(Write("six.def", "a\t1\t2\t3\nb\t1\t2\t3\nc\t1\t2\t3\nd\t1\t2\t3\ne\t1\t2\t3\n").c_str()));
  EXPECT_EQ(m.GetArea('d'), m.AreaAt(3));
  EXPECT_EQ(m.GetArea('e'), nullptr);
  EXPECT_EQ(log.lines, 1);
  // Tables of entries the file does not have keep their values.
  EXPECT_EQ(m.EntryTable(2)[4], 3);
  EXPECT_EQ(m.EntryTable(2)[5], 42);
}
