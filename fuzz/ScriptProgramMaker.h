#pragma once
// The programs of the differential check (ScriptDifferential.h): one input
// is turned into a random program of values of mixed tags. Locals never
// assigned, parameters given such empty values, ints and floats mixed both
// ways, texts, structures passed at computed indices, && and || chains whose
// operands call functions that print; every loop ends (a counter nothing
// else assigns), and every division is by an odd number.
#include <cstddef>
#include <cstdint>
#include <string>

namespace scriptdiff {

// Draws choices from the input's bytes; 0 once they run out, so that every
// input makes a finite program.
class Choices {
public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Byte() % n; }
  bool Exhausted() const { return at_ >= size_; }

private:
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class ProgramMaker {
public:
  explicit ProgramMaker(Choices& c) : c_(c) {}

  std::string Make() {
    std::string s = Prelude() + FunctionF();
    s += "export func void Main() {\n" + MainLocals() + "\n";
    s += Statements(3, 0);
    while (!c_.Exhausted() && s.size() < 6000) s += Statements(1, 0);
    s += "}\n";
    return s;
  }

protected:
  // The structure, the globals and the two helpers every program has.
  static std::string Prelude() {
    return "typedef struct P { i32x x; i32x y; };\n"
           "var P gp[3];\nvar i32x gi[4];\nvar i32x g0, g1;\nvar f32x gf;\nvar szx gt;\n"
           // Both parameters may be the same element: a write through one is
           // seen through the other.
           "func void Touch(P p, P q) { p.x = p.x + 1; FOO q.x; q.y = p.x * 2; }\n"
           // Side effects inside tests: a print and a global changed.
           "func i32x Note(i32x v) { FOO v; g1 = g1 + 1; return v; }\n";
  }
  // F takes an int, a float and a text, any of them possibly empty.
  std::string FunctionF() {
    std::string s = "func i32x F(i32x a, f32x b, szx t) {\n  " + std::string(kFunctionLocals) + "\n";
    inFunction_ = true;
    s += Statements(2, 0);
    s += "  return " + Int(2) + ";\n}\n";
    inFunction_ = false;
    return s;
  }
  // The locals and parameters a function's statements use (IntVar ...),
  // besides a, b and t, its parameters.
  static constexpr const char* kFunctionLocals = "var i32x l0, l1; var f32x lf; var szx lt;";
  // The locals of Main that the statements use.
  static constexpr const char* kMainLocals =
      "  var i32x i0, i1, i2, c0, c1; var f32x f0, f1; var szx t0, t1; var P lp[2];";
  static std::string MainLocals() { return kMainLocals; }

  std::string IntVar() {
    static const char* const kMain[] = {"i0", "i1", "i2", "g0", "g1"};
    static const char* const kF[] = {"l0", "l1", "a", "g0", "g1"};
    return (inFunction_ ? kF : kMain)[c_.Below(5)];
  }
  std::string FloatVar() {
    static const char* const kMain[] = {"f0", "f1", "gf"};
    static const char* const kF[] = {"lf", "b", "gf"};
    return (inFunction_ ? kF : kMain)[c_.Below(3)];
  }
  std::string TextVar() {
    static const char* const kMain[] = {"t0", "t1", "gt"};
    static const char* const kF[] = {"lt", "t", "gt"};
    return (inFunction_ ? kF : kMain)[c_.Below(3)];
  }
  // A small index that may fall outside the arrays now and then.
  std::string Index(uint32_t n) {
    switch (c_.Below(4)) {
      case 0: return std::to_string(c_.Below(n));
      case 1: return IntVar() + " & " + std::to_string(n == 4 ? 3 : 1);
      default: return "(" + IntVar() + " % " + std::to_string(n) + ")";
    }
  }
  std::string Element() {
    const bool local = !inFunction_ && c_.Below(2) == 0;
    return local ? "lp[" + Index(2) + "]" : "gp[" + Index(3) + "]";
  }

  std::string Int(int depth) {
    const uint32_t pick = c_.Below(depth <= 0 ? 3 : 16);
    switch (pick) {
      case 0: {
        static const char* const kConstants[] = {"0", "1", "2", "7", "-3", "100000", "2147483647"};
        return kConstants[c_.Below(7)];
      }
      case 1: case 2: return IntVar();
      case 3: case 4: {
        static const char* const kOps[] = {"+", "-", "*", "&", "|", "^"};
        return "(" + Int(depth - 1) + " " + kOps[c_.Below(6)] + " " + Int(depth - 1) + ")";
      }
      case 5: {
        // A division or remainder by an odd number, never 0.
        return "(" + Int(depth - 1) + (c_.Below(2) ? " / (" : " % (") + Int(depth - 1) + " | 1))";
      }
      case 6: return "(" + Int(depth - 1) + " + " + Float(depth - 1) + ")";
      case 7: {
        static const char* const kCmp[] = {"<", "<=", ">", ">=", "==", "!="};
        const uint32_t kind = c_.Below(3);
        const char* op = kCmp[c_.Below(6)];
        if (kind == 0) return "(" + Int(depth - 1) + " " + op + " " + Int(depth - 1) + ")";
        if (kind == 1) return "(" + Float(depth - 1) + " " + op + " " + Float(depth - 1) + ")";
        return "(" + Text(depth - 1) + " " + op + " " + Text(depth - 1) + ")";
      }
      case 8: return "(" + Int(depth - 1) + (c_.Below(2) ? " && " : " || ") + Int(depth - 1) + ")";
      case 9: return "gi[" + Index(4) + "]";
      case 10: return Element() + (c_.Below(2) ? ".x" : ".y");
      case 11: return c_.Below(2) ? "-" + IntVar() : "!" + IntVar();
      case 12: return "Note(" + Int(depth - 1) + ")";
      case 13:
        if (!inFunction_) return "F(" + Int(depth - 1) + ", " + Float(depth - 1) + ", " + Text(depth - 1) + ")";
        return IntVar();
      case 14: return "(" + std::to_string(c_.Below(5)) + " * " + IntVar() + ")";
      default: return "(" + IntVar() + " + " + std::to_string(c_.Below(3)) + ")";
    }
  }
  std::string Float(int depth) {
    switch (c_.Below(depth <= 0 ? 3 : 7)) {
      case 0: {
        static const char* const kConstants[] = {"0.0", "1.5", "-2.25", "0.1", "3"};
        return kConstants[c_.Below(5)];
      }
      case 1: case 2: return FloatVar();
      case 3: {
        static const char* const kOps[] = {"+", "-", "*", "/"};
        return "(" + Float(depth - 1) + " " + kOps[c_.Below(4)] + " " + Float(depth - 1) + ")";
      }
      case 4: return "(" + Float(depth - 1) + " * " + Int(depth - 1) + ")";
      case 5: return "(2.5 * " + FloatVar() + ")";
      default: return "-" + FloatVar();
    }
  }
  std::string Text(int depth) {
    switch (c_.Below(depth <= 0 ? 3 : 4)) {
      case 0: {
        static const char* const kConstants[] = {"\"\"", "\"a\"", "\"ab\"", "\"B\""};
        return kConstants[c_.Below(4)];
      }
      case 1: case 2: return TextVar();
      default: return "(" + Text(depth - 1) + " + " + Text(depth - 1) + ")";
    }
  }
  // A test of an if or a while: often a chain of && or ||.
  std::string Test() {
    std::string t = Int(2);
    const char* chain = c_.Below(2) ? " && " : " || ";
    for (uint32_t n = c_.Below(4); n > 0; --n) t += chain + Int(2);
    return t;
  }

  std::string Statements(int depth, int loops) {
    std::string s;
    for (uint32_t n = 1 + c_.Below(4); n > 0; --n) s += Statement(depth, loops);
    return s;
  }
  std::string Statement(int depth, int loops) {
    switch (c_.Below(depth <= 0 ? 8 : 12)) {
      case 0: case 1: return "  " + IntVar() + " = " + Int(3) + ";\n";
      case 2: return "  " + FloatVar() + " = " + (c_.Below(2) ? Float(3) : Int(3)) + ";\n";
      case 3: return "  " + TextVar() + " = " + Text(2) + ";\n";
      case 4: {
        const uint32_t what = c_.Below(3);
        return "  FOO " + (what == 0 ? Int(3) : what == 1 ? Float(3) : TextVar()) + ";\n";
      }
      case 5: return "  gi[" + Index(4) + "] = " + Int(2) + ";\n";
      case 6: return "  " + Element() + (c_.Below(2) ? ".x = " : ".y = ") + Int(2) + ";\n";
      case 7: return "  Touch(" + Element() + ", " + Element() + ");\n";
      case 8: case 9: {
        std::string s = "  if (" + Test() + ") {\n" + Statements(depth - 1, loops) + "  }";
        if (c_.Below(2)) s += " else {\n" + Statements(depth - 1, loops) + "  }";
        return s + "\n";
      }
      default: {
        // A loop on a counter nothing else assigns: it ends.
        if (loops >= 2 || inFunction_) return "  " + IntVar() + " = " + Int(2) + ";\n";
        const std::string c = loops == 0 ? "c0" : "c1";
        return "  " + c + " = 0;\n  while (" + c + " < " + std::to_string(1 + c_.Below(5)) + " && (" + Test() +
               ")) {\n" + Statements(depth - 1, loops + 1) + "    " + c + " = " + c + " + 1;\n  }\n";
      }
    }
  }

  Choices& c_;
  bool inFunction_ = false;
};

}  // namespace scriptdiff
