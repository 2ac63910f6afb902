// An index past a fixed array faults, wherever the array lives: a local, a
// global, a member of a structure or of a class record, a structure passed
// by reference; read or written, one before its first element or one past
// its last. The neighbouring variables, which such an index would reach,
// keep their values, and the indices inside the array still work.
#include <string>

#include "script/ScriptOpcodes.h"
#include "tests/script/CompilerFixture.h"

namespace {

class FixedArrayIndexTest : public CompilerFixture {};

// Each case's function takes the index and returns what it read; the
// declarations give every array a neighbour on both sides.
constexpr const char* kProgram = R"(
typedef struct Pair { i32x before; i32x cells[3]; szx after; } Pair;
typedef struct Point { i32x x; i32x y; } Point;
class Slots { var i32x head; var i32x slots[4]; var i32x next; };
var i32x gFirst;
var i32x ga[3];
var szx gNext;
func i32x ReadRef(Pair p, i32x i) { return p.cells[i]; }
func void WriteRef(Pair p, i32x i) { p.cells[i] = 77; }
export func i32x LocalRead(i32x i) {
  var i32x first; var i32x la[3]; var szx t;
  first = 5; t = "text"; la[0] = 1; la[1] = 2; la[2] = 3;
  return la[i];
}
export func i32x LocalWrite(i32x i) {
  var i32x first; var i32x la[3]; var szx t;
  first = 5; t = "text"; la[i] = 77;
  FOO t; FOO first;
  return la[i];
}
export func i32x GlobalRead(i32x i) { gFirst = 5; gNext = "text"; ga[2] = 3; return ga[i]; }
export func i32x GlobalWrite(i32x i) { gFirst = 5; gNext = "text"; ga[i] = 77; FOO gNext; return ga[i]; }
export func i32x MemberRead(i32x i) {
  var Slots s;
  s = new Slots; s.head = 5; s.next = 6; s.slots[3] = 4;
  return s.slots[i];
}
export func i32x MemberWrite(i32x i) {
  var Slots s;
  s = new Slots; s.head = 5; s.next = 6;
  s.slots[i] = 77;
  FOO s.head; FOO s.next;
  return s.slots[i];
}
export func i32x StructRead(i32x i) {
  var Pair p;
  p.before = 5; p.after = "text"; p.cells[2] = 3;
  return p.cells[i];
}
export func i32x StructWrite(i32x i) {
  var Pair p;
  p.before = 5; p.after = "text"; p.cells[i] = 77;
  FOO p.after;
  return p.cells[i];
}
export func i32x RefRead(i32x i) { var Pair p; p.cells[2] = 3; return ReadRef(p, i); }
export func i32x RefWrite(i32x i) {
  var Pair p;
  p.before = 5; p.after = "text";
  WriteRef(p, i);
  FOO p.before;
  return p.cells[i];
}
export func i32x PointRead(i32x i) {
  var i32x first; var Point pts[3]; var i32x last;
  first = 5; last = 6; pts[2].y = 3;
  return pts[i].y;
}
export func i32x PointWrite(i32x i) {
  var i32x first; var Point pts[3]; var i32x last;
  first = 5; last = 6; pts[i].x = 77;
  FOO first; FOO last;
  return pts[i].x;
}
)";

}  // namespace

TEST_F(FixedArrayIndexTest, AnIndexPastTheArrayFaultsWhereverItLives) {
  ASSERT_TRUE(Compile(kProgram)) << report_;
  struct Case {
    const char* entry;
    int32_t last;        // the array's last index
    int32_t lastValue;   // what the entry returns for it
    const char* printed; // what it prints for it
  };
  const Case cases[] = {
      {"LocalRead", 2, 3, ""},          {"LocalWrite", 2, 77, "text\n5\n"},
      {"GlobalRead", 2, 3, ""},         {"GlobalWrite", 2, 77, "text\n"},
      {"MemberRead", 3, 4, ""},         {"MemberWrite", 3, 77, "5\n6\n"},
      {"StructRead", 2, 3, ""},         {"StructWrite", 2, 77, "text\n"},
      {"RefRead", 2, 3, ""},            {"RefWrite", 2, 77, "5\n"},
      {"PointRead", 2, 3, ""},          {"PointWrite", 2, 77, "5\n6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ScriptValue index, result;
    index.SetInt(c.last);
    faults_.clear();
    EXPECT_EQ(Run(c.entry, {index}, &result), c.printed);
    EXPECT_EQ(result.Int(), c.lastValue);
    EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
    for (const int32_t past : {-1, c.last + 1}) {
      SCOPED_TRACE(past);
      index.SetInt(past);
      faults_.clear();
      // Nothing printed: the access faults before the neighbours are shown.
      EXPECT_EQ(Run(c.entry, {index}, &result), "");
      EXPECT_EQ(faults_.size(), 1u);
      const std::string fault = faults_.empty() ? "" : faults_[0];
      EXPECT_NE(fault.find("array index"), std::string::npos) << fault;
      EXPECT_NE(fault.find("out of range"), std::string::npos) << fault;
    }
  }
}

// An indexed access to a variable names the array's first slot and its
// slots, which the interpreter checks the index against.
TEST_F(FixedArrayIndexTest, AnIndexedAccessNamesItsArraysSlots) {
  ASSERT_TRUE(Compile("export func i32x Main(i32x i) { var i32x la[3]; la[i] = 4; return la[i]; }"))
      << report_;
  int indexed = 0;
  for (uint32_t pc = 1; pc < image_->Builder()->Pc(); ++pc) {
    const ScriptInstruction* ins = image_->Image().Instruction(pc);
    if (ins->op != OpPushIndexed && ins->op != OpStoreIndexed) continue;
    ++indexed;
    EXPECT_EQ(ins->operand.Word(), 1u);   // la's first slot, after the parameter
    EXPECT_EQ(ins->operand.Count(), 3u);  // its three slots
  }
  EXPECT_EQ(indexed, 2);
}
