#pragma once
// Programs of the differential check whose loops work on arrays reached
// through the members of records: a record R holds int arrays (a, b), a
// float array (fa), an array of records C (cs) and scalar members (n, k,
// f). The loops read and write o.a[i], o.a[o.b[i]], o.cs[i].v, use members
// in arithmetic (x + o.k, x * o.n) and compare a member with a local in
// their tests (i < o.n, o.n > i), on a record in a local, in a parameter
// and in a global. Around them, the hazards that a member path kept across
// turns would miss: the member array replaced, shrunk, swapped or deleted
// inside the loop (directly, through a second variable holding the same
// record, through a copy of the array, inside a call), an element record or
// the record itself freed, the arrays filled again by a call. Every loop
// still ends (a counter nothing else assigns bounds it), and the statements
// of the mixed-tag programs (ScriptProgramMaker.h) run among them.
#include <string>

#include "fuzz/ScriptProgramMaker.h"

namespace scriptdiff {

class MemberProgramMaker : public ProgramMaker {
public:
  explicit MemberProgramMaker(Choices& c) : ProgramMaker(c) {}

  std::string Make() {
    std::string s = Prelude() + kRecords + FunctionF() + Fill() + Mangle() + Walk();
    s += "export func void Main() {\n" + std::string(kMainLocals) + "\n  " + kRecordLocals + "\n";
    s += "  o = new R; Fill(o, " + std::to_string(c_.Below(8)) + ");\n";
    // Now and then p or the global stays empty, and a path through it
    // faults.
    const uint32_t second = c_.Below(8);
    if (second < 3) s += "  p = o;\n";  // two variables, one record
    else if (second < 7) s += "  p = new R; Fill(p, " + std::to_string(c_.Below(8)) + ");\n";
    if (c_.Below(8) != 0) s += "  gr = " + std::string(c_.Below(2) ? "o" : "p") + ";\n";
    s += MemberStatements(3, 0);
    while (!c_.Exhausted() && s.size() < 9000) s += MemberStatements(1, 0);
    s += "}\n";
    return s;
  }

private:
  // The element count Fill gives every array.
  static constexpr int kCount = 8;
  static constexpr const char* kRecords =
      "class C { var i32x v; var i32x w; };\n"
      "class R { var i32x a[]; var i32x b[]; var f32x fa[]; var C cs[]; var i32x n; var i32x k; var f32x f; };\n"
      "var R gr;\n";
  // What Main declares besides the mixed-tag locals (Walk and Mangle
  // declare the same names they use): the records, the indices of the
  // member loops (i in the outer, j in the inner), a free index k, an
  // accumulator, a spare array and element.
  static constexpr const char* kRecordLocals =
      "var R o, p; var C e; var i32x i, j, k, s0; var f32x x0; var i32x ka[];";

  // Gives r new arrays of kCount elements (a and b hold keys below kCount,
  // every element of cs a record of its own) and its scalar members.
  static std::string Fill() {
    const std::string n = std::to_string(kCount);
    return "func void Fill(R r, i32x seed) {\n  var i32x m; var C c;\n  r.n = " + n +
           "; r.k = seed + 1; r.f = 1.5;\n"
           "  r.a = new i32x[" + n + "]; r.b = new i32x[" + n + "]; r.fa = new f32x[" + n + "]; r.cs = new C[" + n +
           "];\n  m = 0;\n  while (m < " + n + ") {\n    r.a[m] = (m * 5 + seed) % " + n +
           "; r.b[m] = (m * 3 + seed + 1) % " + n + "; r.fa[m] = m * 0.5;\n"
           "    c = new C; c.v = m + seed; c.w = m * 2; r.cs[m] = c;\n    m = m + 1;\n  }\n}\n";
  }

  // Mangle(r, what): the hazard numbered what, done to r (or to the global
  // record) inside a call, where the caller's loop cannot see it.
  std::string Mangle() {
    std::string s = "func void Mangle(R r, i32x what) {\n  var C e; var i32x k; var i32x ka[];\n";
    inMangle_ = true;
    for (int what = 0; what < 4; ++what)
      s += "  if (what == " + std::to_string(what) + ") {\n" + Hazard() + (c_.Below(2) ? Hazard() : "") + "  }\n";
    inMangle_ = false;
    return s + "}\n";
  }

  // Walk(r, a, b, t): member loops on a record held in a parameter, among
  // the mixed-tag statements of a function; returns what it summed.
  std::string Walk() {
    std::string s = "func i32x Walk(R r, i32x a, f32x b, szx t) {\n  " + std::string(kFunctionLocals) +
                    "\n  var i32x i, j, k, s0, c0, c1; var f32x x0; var C e; var i32x ka[];\n";
    inFunction_ = true;
    s += MemberStatements(2, 1);
    s += "  return s0 + " + Int(1) + ";\n}\n";
    inFunction_ = false;
    return s;
  }

  // A record: in Main a local, the second local or the global; in Walk and
  // Mangle the parameter or the global.
  std::string Record() {
    if (inFunction_ || inMangle_) return c_.Below(4) ? "r" : "gr";
    static const char* const kMain[] = {"o", "o", "p", "gr"};
    return kMain[c_.Below(4)];
  }
  // The index of a member path: a loop's index (as the fused forms want it,
  // a plain local), the free index, a constant, or an expression (among
  // them the loop's index plus or minus a constant, o.a[i + 1]).
  std::string MemberIndex(int loops) {
    switch (c_.Below(8)) {
      case 0: case 1: case 2: return loops >= 2 && c_.Below(2) ? "j" : "i";
      case 3: return "k";
      case 4: return std::to_string(c_.Below(kCount));
      case 5: return "(" + Int(1) + " & " + std::to_string(kCount - 1) + ")";
      // A local of the mixed-tag statements: any tag, any value.
      case 6: return IntVar();
      default: {
        const std::string i = loops >= 2 ? "j" : "i";
        if (c_.Below(2)) return i;
        return i + (c_.Below(2) ? " + " : " - ") + std::to_string(c_.Below(3));
      }
    }
  }
  // An int array member, indexed.
  std::string IntElement(int loops) {
    const std::string r = Record();
    const char* member = c_.Below(2) ? ".a[" : ".b[";
    switch (c_.Below(6)) {
      case 0: {
        // o.a[o.b[i]]: an element of one member array as the index into
        // another, of the same record or of two.
        const std::string inner = c_.Below(4) ? r : Record();
        return r + member + inner + (c_.Below(2) ? ".b[" : ".a[") + MemberIndex(loops) + "]]";
      }
      case 1: return r + ".cs[" + MemberIndex(loops) + "]" + (c_.Below(2) ? ".v" : ".w");
      case 2: {
        // o.a[i * o.n + j]: a row as wide as a record's member, of the same
        // record or of another.
        static const char* const kLocals[] = {"i", "k", "j"};  // j only in a second loop
        const uint32_t locals = loops >= 2 ? 3 : 2;
        const std::string width = c_.Below(4) ? r : Record();
        return r + member + kLocals[c_.Below(locals)] + " * " + width + ".n + " + kLocals[c_.Below(locals)] + "]";
      }
      default: return r + member + MemberIndex(loops) + "]";
    }
  }
  // An int value that reads members, or one of the mixed-tag program's.
  std::string MemberInt(int depth, int loops) {
    if (depth <= 0) return c_.Below(2) ? IntElement(loops) : Int(0);
    static const char* const kOps[] = {"+", "-", "*"};
    static const char* const kCmp[] = {"<", "<=", ">", ">=", "==", "!="};
    switch (c_.Below(10)) {
      case 0: case 1: return IntElement(loops);
      case 2: return Record() + (c_.Below(2) ? ".n" : ".k");
      // A member on the right of an arithmetic step or a comparison.
      case 3: return "(" + MemberInt(depth - 1, loops) + " " + kOps[c_.Below(3)] + " " + Record() +
                     (c_.Below(2) ? ".k)" : ".n)");
      case 4: return "(" + MemberInt(depth - 1, loops) + " " + kCmp[c_.Below(6)] + " " + Record() +
                     (c_.Below(2) ? ".k)" : ".n)");
      case 5: return "(" + MemberInt(depth - 1, loops) + " " + kOps[c_.Below(3)] + " " + IntElement(loops) + ")";
      case 6: return "s0";
      case 7:
        // A call inside the loop that walks a record's arrays itself.
        if (inFunction_ || inMangle_) return IntElement(loops);
        return "Walk(" + Record() + ", " + Int(1) + ", " + Float(0) + ", " + Text(0) + ")";
      default: return Int(depth - 1);
    }
  }
  std::string MemberFloat(int loops) {
    const std::string r = Record();
    switch (c_.Below(4)) {
      case 0: return r + ".fa[" + MemberIndex(loops) + "]";
      case 1: return "(x0 " + std::string(c_.Below(2) ? "+ " : "* ") + r + ".f)";
      case 2: return "(x0 - " + r + ".fa[" + MemberIndex(loops) + "])";
      default: return Float(1);
    }
  }

  // One of the hazards: a member array replaced by a fresh one, a shorter
  // one or another record's; deleted, directly or through a copy; two
  // swapped; an element record freed or shared; the record refilled or
  // freed.
  std::string Hazard() {
    const std::string r = Record();
    const std::string member = c_.Below(2) ? "a" : "b";
    switch (c_.Below(11)) {
      case 0: return "  " + r + "." + member + " = new i32x[" + std::to_string(kCount) + "];\n";
      case 1: return "  " + r + "." + member + " = new i32x[" + std::to_string(1 + c_.Below(3)) + "];\n";
      case 2: return "  " + r + "." + member + " = " + Record() + (c_.Below(2) ? ".a;\n" : ".b;\n");
      case 3: return "  delete " + r + "." + member + ";\n";
      case 4: return "  ka = " + r + "." + member + "; delete ka;\n";
      case 5: return "  ka = " + r + ".a; " + r + ".a = " + r + ".b; " + r + ".b = ka;\n";
      case 6: return "  e = " + r + ".cs[" + std::to_string(c_.Below(kCount)) + "]; delete e;\n";
      case 7: return "  " + r + ".cs[" + std::to_string(c_.Below(kCount)) + "] = " + r + ".cs[" +
                     std::to_string(c_.Below(kCount)) + "];\n";
      case 8: return "  " + r + ".cs = new C[" + std::to_string(kCount) + "];\n";
      case 9: return "  Fill(" + r + ", " + std::to_string(c_.Below(8)) + ");\n";
      default:
        // The record freed: every path through it faults from here on.
        return "  delete " + r + ";\n";
    }
  }

  std::string MemberStatements(int depth, int loops) {
    std::string s;
    for (uint32_t n = 1 + c_.Below(4); n > 0; --n) s += MemberStatement(depth, loops);
    return s;
  }
  std::string MemberStatement(int depth, int loops) {
    const std::string index = MemberIndex(loops);
    switch (c_.Below(depth <= 0 ? 12 : 16)) {
      case 0: return "  s0 = " + IntElement(loops) + ";\n";
      case 1: return "  s0 = s0 + " + MemberInt(2, loops) + ";\n";
      case 2: {
        // o.a[i] = v, a local on the right; or any value.
        const std::string value = c_.Below(2) ? (c_.Below(2) ? "s0" : "k") : MemberInt(1, loops);
        return "  " + IntElement(loops) + " = " + value + ";\n";
      }
      case 3: {
        // The keys stay keys most of the time: below the count.
        const std::string r = Record();
        return "  " + r + ".b[" + index + "] = " + MemberInt(1, loops) + " & " + std::to_string(kCount - 1) + ";\n";
      }
      case 4: {
        const std::string r = Record();
        const std::string f = c_.Below(2) ? ".v" : ".w";
        return "  " + r + ".cs[" + index + "]" + f + " = " + r + ".cs[" + index + "]" + f + " + " +
               MemberInt(1, loops) + ";\n";
      }
      case 5: return "  x0 = " + MemberFloat(loops) + ";\n";
      case 6: return "  " + Record() + ".fa[" + index + "] = " + MemberFloat(loops) + ";\n";
      case 7: {
        const uint32_t what = c_.Below(3);
        if (what == 0) return "  " + Record() + ".n = " + std::to_string(c_.Below(kCount + 2)) + ";\n";
        if (what == 1) return "  " + Record() + ".k = " + (c_.Below(4) ? MemberInt(1, loops) : Float(1)) + ";\n";
        return "  " + Record() + ".f = " + MemberFloat(loops) + ";\n";
      }
      case 8: return "  FOO " + (c_.Below(3) ? MemberInt(2, loops) : "x0") + ";\n";
      case 9:
        // The free index, now and then a float or an empty value.
        if (c_.Below(4) == 0) return "  k = " + (c_.Below(2) ? Float(1) : "x0") + ";\n";
        return "  k = " + MemberInt(1, loops) + " & " + std::to_string(kCount - 1) + ";\n";
      case 10:
        // Hazards are rarer than reads: one fault ends the program's run.
        if (c_.Below(3)) return Statement(depth, loops);
        if (c_.Below(2)) return "  Mangle(" + Record() + ", " + std::to_string(c_.Below(4)) + ");\n";
        return Hazard();
      case 11: {
        if (c_.Below(2)) return Statement(depth, loops);
        // A second variable made to hold another record, or a fresh one.
        if (inFunction_) return "  gr = r;\n";
        static const char* const kAlias[] = {"  p = o;\n", "  gr = o;\n", "  o = p;\n", "  o = gr;\n",
                                             "  p = new R; Fill(p, 2);\n"};
        return kAlias[c_.Below(5)];
      }
      case 12: case 13: {
        std::string s = "  if (" + MemberTest(loops) + ") {\n" + MemberStatements(depth - 1, loops) + "  }";
        if (c_.Below(2)) s += " else {\n" + MemberStatements(depth - 1, loops) + "  }";
        return s + "\n";
      }
      default: return Loop(depth, loops);
    }
  }
  std::string MemberTest(int loops) {
    static const char* const kCmp[] = {"<", "<=", ">", ">=", "==", "!="};
    std::string t = "(" + MemberInt(1, loops) + " " + kCmp[c_.Below(6)] + " " + MemberInt(1, loops) + ")";
    if (c_.Below(3) == 0) t += (c_.Below(2) ? " && " : " || ") + Test();
    return t;
  }
  // A loop over a record's arrays: its index counts up from 0 and its test
  // compares it with a member (either way round) or a constant; a counter
  // that nothing else assigns ends it whatever the member holds.
  std::string Loop(int depth, int loops) {
    if (loops >= 2) return Statement(0, loops);
    const std::string c = loops == 0 ? "c0" : "c1";
    const std::string i = loops == 0 ? "i" : "j";
    const std::string r = Record();
    std::string test;
    switch (c_.Below(4)) {
      case 0: test = i + " < " + r + ".n"; break;
      case 1: test = r + ".n > " + i; break;
      case 2: test = r + ".k >= " + i; break;
      default: test = i + " < " + std::to_string(kCount); break;
    }
    const std::string bound = c + " < " + std::to_string(1 + c_.Below(kCount + 1));
    const std::string whole = c_.Below(2) ? bound + " && " + test : test + " && " + bound;
    return "  " + c + " = 0; " + i + " = 0;\n  while (" + whole + ") {\n" + MemberStatements(depth - 1, loops + 1) +
           "    " + i + " = " + i + " + 1; " + c + " = " + c + " + 1;\n  }\n";
  }

  bool inMangle_ = false;
};

}  // namespace scriptdiff
