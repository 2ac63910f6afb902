/*
 * Compiles script sources and runs their exported Main through the fixture, checking the printed
 * lines and that no run-time fault was caught. Each FOO line in a source prints one line of
 * output, in order. The tests cover arithmetic, strings, structures, classes, arrays, function
 * values and recursion, and how global slots are laid out for nested structures.
 */
#include "tests/script/CompilerFixture.h"

namespace {

class CompilerSmokeTest : public CompilerFixture {};

TEST_F(CompilerSmokeTest, PrintsArithmetic) {
  ASSERT_TRUE(Compile(R"(
export func void Main() {
  var i32x a = 2;
  var f32x f;
  f = 1.5;
  FOO a + 3 * 4;
  FOO f + a;
  FOO "x" + "y";
}
)")) << report_;
  // a + 3 * 4 is 2 + 12 = 14; f + a is 1.5 + 2, printed as 3.500000; "x" + "y" joins to xy.
  EXPECT_EQ(Run("Main"), "14\n3.500000\nxy\n");
  EXPECT_TRUE(faults_.empty());
}

TEST_F(CompilerSmokeTest, Everything) {
  ASSERT_TRUE(Compile(R"(
typedef struct Point { i32x x; i32x y; } ;
typedef struct Line { Point a; Point b[2]; szx name; };
class Node { var i32x value; var Node next; var i32x arr[3]; var Point p; };
var Line gl;
var i32x ga[5];
var i32x gi = 16777217;
typedef func i32x BinOp(i32x, i32x);
func i32x Add(i32x a, i32x b) { return a + b; }
func i32x Mul(i32x a, i32x b) { return a * b; }
var BinOp gop = Mul;
func i32x Fact(i32x n) { if (n < 2) return 1; return n * Fact(n - 1); }
func void Move(Point p, i32x dx) { p.x = p.x + dx; FOO p.y; }
export func void Main() {
  var i32x i;
  var BinOp op;
  var Point pt;
  var Point pts[3];
  var Node n;
  var i32x d[];
  op = Add;
  FOO op(2, 3);
  FOO gop(2, 3);
  FOO Fact(5);
  FOO gi;
  pt.x = 1; pt.y = 7;
  Move(pt, 10);
  FOO pt.x;
  i = 0;
  while (i < 3) { pts[i].x = i * 10; pts[i].y = i; i = i + 1; }
  Move(pts[2], 5);
  FOO pts[2].x;
  FOO pts[1].x + pts[1].y;
  gl.b[1].y = 42; gl.b[1].x = 0; gl.a.x = 3; gl.name = "line";
  Move(gl.b[1], 1);
  FOO gl.b[1].x;
  FOO gl.name;
  n = new Node;
  n.value = 5;
  n.arr[2] = 9;
  n.p.y = 11; n.p.x = 0;
  n.next = new Node;
  n.next.value = 6;
  FOO n.value + n.next.value + n.arr[2] + n.p.y;
  Move(n.p, 2);
  FOO n.p.x;
  delete n.next;
  delete n;
  FOO n == 0;
  d = new i32x[4];
  d[3] = 12;
  FOO d[3];
  delete d;
  if (1 == 1 && 2 > 1) FOO "yes"; else FOO "no";
}
)")) << report_;
  // Move prints p.y first, and its change to p.x shows in the caller. For pt: 7, then 1 + 10 = 11.
  // For pts[2]: 2, then 20 + 5 = 25. pts[1] gives 10 + 1 = 11.
  EXPECT_EQ(Run("Main"), "5\n6\n120\n16777217\n7\n11\n2\n25\n11\n42\n1\nline\n31\n11\n2\n1\n12\nyes\n");
  EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
}

// A structure takes the slots of its members, so eight levels of nesting
// around one int are one global slot, and every level is reached.
TEST_F(CompilerSmokeTest, NestedStructuresTakeTheSlotsTheirMembersUse) {
  std::string source = "typedef struct L0 { i32x v; };\n";
  // Each level L1 to L8 wraps the previous level in its single member in.
  for (int i = 1; i <= 8; ++i)
    source += "typedef struct L" + std::to_string(i) + " { L" + std::to_string(i - 1) + " in; };\n";
  source += "typedef struct Pair { L8 a; i32x b; L8 c[2]; };\n"
            "var Pair g;\n"
            "export func void Main() {\n"
            "  var Pair p;\n"
            "  g.a.in.in.in.in.in.in.in.in.v = 5; g.b = 6; g.c[1].in.in.in.in.in.in.in.in.v = 7;\n"
            "  p.c[0].in.in.in.in.in.in.in.in.v = g.a.in.in.in.in.in.in.in.in.v + g.b;\n"
            "  FOO p.c[0].in.in.in.in.in.in.in.in.v + g.c[1].in.in.in.in.in.in.in.in.v;\n"
            "}\n";
  // Only 16 global slots, so a layout that took more than one slot per level would not fit.
  ASSERT_TRUE(Compile(source, 0x4000, 16)) << report_;
  // Pair is a (1 slot) plus b (1) plus c[2] (2), so 4 slots.
  EXPECT_EQ(image_->Builder()->GlobalsUsed(), 4u);
  // p.c[0] holds 5 + 6 = 11, and adding g.c[1] (7) prints 18.
  EXPECT_EQ(Run("Main"), "18\n");
  EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
}

}  // namespace
