/*
 * Translates a version 1.0 or 1.1 vertex shader, one line at a time, into the text of an ARB
 * vertex program. The Translator holds the state shared across lines: the instruction text written
 * so far, the first error with its line, whether address register A0 is used, and the constants
 * set by def. Register and Source turn operands into program names. Destination returns the
 * register and its write mask, and Instruction writes each opcode's output. TranslateVertexShader
 * requires the version line first. It then builds a header around the body and a footer that
 * places OPOS through the two device parameters.
 */
#include "platform/gl/GlVertexProgram.h"

#include "platform/gl/GlAssemblyText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace gl {

namespace {

// Accepts one to four letters from x, y, z and w, in any order and with repeats. An empty string
// fails, so a trailing dot with nothing after it is an error.
bool ValidComponents(const std::string& s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (c != 'x' && c != 'y' && c != 'z' && c != 'w') return false;
  return true;
}

// The attribute of an input register under the declaration made from a
// flexible vertex format: position v0, normal v3, diffuse v5, specular v6,
// texture coordinates v7 onwards.
bool InputName(int n, std::string* name) {
  // Input numbers 2 and 4 have no mapping and are rejected. For v7 to v14 the texture unit is n -
  // 7: for example v9 becomes vertex.texcoord[2].
  switch (n) {
    case 0: *name = "vertex.position"; return true;
    case 1: *name = "vertex.weight"; return true;
    case 3: *name = "vertex.normal"; return true;
    case 5: *name = "vertex.color.primary"; return true;
    case 6: *name = "vertex.color.secondary"; return true;
    default:
      if (n >= 7 && n <= 14) {
        *name = "vertex.texcoord[" + std::to_string(n - 7) + "]";
        return true;
      }
      return false;
  }
}

// Holds the state of one translation. It lives for a single TranslateVertexShader call, and error
// keeps the reason of the most recent Fail.
struct Translator {
  std::ostringstream body;
  std::string error;
  int line = 0;
  bool usesAddress = false;
  std::map<int, std::string> defined;  // def'd constants
  std::vector<std::string> defs;

  // Always returns false, so that a caller can write return Fail(...) and record the reason and
  // the line in one step.
  bool Fail(const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  }

  // A register name without modifiers -> its program name.
  bool Register(const std::string& text, bool destination, std::string* out) {
    const std::string r = AsmLower(text);
    // The digits must run to the end of the string. "r3" gives 3, while "r3x" or a bare "r" fails,
    // and strtol's sign handling lets "r-1" through to the range checks below.
    auto number = [&](size_t from, int* n) {
      if (from >= r.size()) return false;
      char* end = nullptr;
      const long v = std::strtol(r.c_str() + from, &end, 10);
      if (*end != '\0') return false;
      *n = int(v);
      return true;
    };
    int n = 0;
    // A v register is valid only as a source. An unmapped number, such as v2, records an error and
    // returns false through Fail.
    if (!destination && r[0] == 'v' && number(1, &n)) return InputName(n, out) || Fail("input register " + text);
    // Temporaries r0 to r11 match the TEMP list the header declares. r12 and above fall through to
    // the error at the end.
    if (r[0] == 'r' && number(1, &n) && n >= 0 && n < 12) {
      *out = "r" + std::to_string(n);
      return true;
    }
    if (!destination && r[0] == 'c') {
      // A def that appears before this line replaces c[n] with its own PARAM name. A use on an
      // earlier line still reads program.env, because substitution follows the line order.
      if (number(1, &n) && n >= 0 && n < kVertexConstants) {
        auto d = defined.find(n);
        *out = d != defined.end() ? d->second : "c[" + std::to_string(n) + "]";
        return true;
      }
      // c[a0.x + n] or c[n + a0.x]
      if (r.size() > 3 && r[1] == '[' && r.back() == ']') {
        std::string inside;
        for (char ch : r.substr(2, r.size() - 3))
          if (!std::isspace(static_cast<unsigned char>(ch))) inside += ch;
        int offset = 0;
        size_t at = inside.find("a0.x");
        if (at == std::string::npos) return Fail("constant address " + text);
        std::string rest = inside.substr(0, at) + inside.substr(at + 4);
        if (!rest.empty() && rest[0] == '+') rest.erase(0, 1);
        if (!rest.empty() && rest.back() == '+') rest.pop_back();
        if (!rest.empty()) offset = std::atoi(rest.c_str());
        usesAddress = true;
        *out = "c[A0.x" + std::string(offset >= 0 ? "+" : "-") + std::to_string(std::abs(offset)) + "]";
        return true;
      }
    }
    if (destination) {
      // oPos is written into the temporary OPOS rather than result.position, so that the footer
      // can scale and shift it.
      if (r == "opos") return *out = "OPOS", true;
      if (r == "od0") return *out = "result.color.primary", true;
      if (r == "od1") return *out = "result.color.secondary", true;
      if (r == "ofog") return *out = "result.fogcoord", true;
      if (r == "opts") return *out = "result.pointsize", true;
      if (r.size() == 3 && r[0] == 'o' && r[1] == 't' && r[2] >= '0' && r[2] <= '7')
        return *out = "result.texcoord[" + std::string(1, r[2]) + "]", true;
      // A0 is accepted only as a destination. Instruction then allows only mov into it.
      if (r == "a0") return *out = "A0", true;
    }
    return Fail("register " + text);
  }

  // A source operand: optional '-', register, optional swizzle (a short
  // swizzle repeats its last component).
  bool Source(const std::string& text, std::string* out, bool scalar = false) {
    std::string t = AsmTrim(text);
    std::string sign;
    if (!t.empty() && t[0] == '-') {
      sign = "-";
      t = AsmTrim(t.substr(1));
    }
    std::string swizzle;
    // The dot is taken as a swizzle only when it comes after any ']', so the "a0.x" inside a
    // relative address is never mistaken for one.
    const size_t close = t.rfind(']');
    const size_t dot = t.rfind('.');
    if (dot != std::string::npos && (close == std::string::npos || dot > close)) {
      swizzle = AsmLower(t.substr(dot + 1));
      t = t.substr(0, dot);
      if (!ValidComponents(swizzle)) return Fail("swizzle ." + swizzle);
    }
    std::string name;
    if (!Register(t, false, &name)) return false;
    // Scalar sources keep only the first component, and with no swizzle they read .w. Two or three
    // components are padded with the last one: .xy becomes .xyyy. A single component is left as it
    // is.
    if (scalar) {
      swizzle = swizzle.empty() ? "w" : swizzle.substr(0, 1);
    } else if (!swizzle.empty() && swizzle.size() > 1 && swizzle.size() < 4) {
      while (swizzle.size() < 4) swizzle += swizzle.back();
    }
    *out = sign + name + (swizzle.empty() ? "" : "." + swizzle);
    return true;
  }

  bool Destination(const std::string& text, std::string* out, std::string* mask) {
    std::string t = AsmTrim(text);
    mask->clear();
    const size_t dot = t.rfind('.');
    if (dot != std::string::npos) {
      *mask = AsmLower(t.substr(dot + 1));
      t = t.substr(0, dot);
      if (!ValidComponents(*mask)) return Fail("write mask ." + *mask);
    }
    if (!Register(t, true, out)) return false;
    // Fog and point size are scalar results, so the mask is always x, whatever the shader wrote.
    if (*out == "result.fogcoord" || *out == "result.pointsize") *mask = "x";
    return true;
  }

  bool Instruction(const std::string& op, const std::vector<std::string>& args) {
    static const std::map<std::string, std::pair<const char*, int>> kPlain = {
        {"add", {"ADD", 2}}, {"dp3", {"DP3", 2}}, {"dp4", {"DP4", 2}}, {"dst", {"DST", 2}},
        {"lit", {"LIT", 1}}, {"mad", {"MAD", 3}}, {"max", {"MAX", 2}}, {"min", {"MIN", 2}},
        {"mov", {"MOV", 1}}, {"mul", {"MUL", 2}}, {"sge", {"SGE", 2}}, {"slt", {"SLT", 2}},
        {"frc", {"FRC", 1}}, {"sub", {"SUB", 2}}};
    static const std::map<std::string, const char*> kScalar = {
        {"rcp", "RCP"}, {"rsq", "RSQ"}, {"expp", "EXP"}, {"exp", "EX2"}, {"logp", "LOG"}, {"log", "LG2"}};
    static const std::map<std::string, std::pair<int, int>> kMatrix = {
        {"m4x4", {4, 4}}, {"m4x3", {4, 3}}, {"m3x4", {3, 4}}, {"m3x3", {3, 3}}, {"m3x2", {3, 2}}};
    std::string dest, mask;
    if (op == "nop") return true;
    if (args.empty()) return Fail("no operands for " + op);
    if (!Destination(args[0], &dest, &mask)) return false;
    const std::string d = dest + (mask.empty() ? "" : "." + mask);
    // Loading A0 becomes ARL with one scalar source. For example mov a0.x, r1.y emits ARL A0.x,
    // r1.y.
    if (dest == "A0") {
      if (op != "mov" || args.size() != 2) return Fail("a0 is only loaded by mov");
      std::string s;
      if (!Source(args[1], &s, true)) return false;
      usesAddress = true;
      body << "ARL A0.x, " << s << ";\n";
      return true;
    }
    if (auto p = kPlain.find(op); p != kPlain.end()) {
      // The count includes the destination. For example mad needs 4 operands and mov needs 2.
      if (int(args.size()) != p->second.second + 1) return Fail("operand count of " + op);
      body << p->second.first << " " << d;
      for (size_t i = 1; i < args.size(); ++i) {
        std::string s;
        if (!Source(args[i], &s)) return false;
        body << ", " << s;
      }
      body << ";\n";
      return true;
    }
    if (auto p = kScalar.find(op); p != kScalar.end()) {
      if (args.size() != 2) return Fail("operand count of " + op);
      std::string s;
      if (!Source(args[1], &s, true)) return false;
      body << p->second << " " << d << ", " << s << ";\n";
      return true;
    }
    if (auto p = kMatrix.find(op); p != kMatrix.end()) {
      if (args.size() != 3) return Fail("operand count of " + op);
      std::string v;
      if (!Source(args[1], &v)) return false;
      const std::string m = AsmTrim(args[2]);
      const std::string lower = AsmLower(m);
      // The matrix operand must be a plain c or r register, with no swizzle and no relative
      // address, because the rows are named by adding to its number.
      if (lower.size() < 2 || (lower[0] != 'c' && lower[0] != 'r') || lower.find('.') != std::string::npos ||
          lower.find('[') != std::string::npos)
        return Fail("matrix operand " + m);
      const int first = std::atoi(lower.c_str() + 1);
      // Rows are dot products of the vector with consecutive registers. For example m4x3 r0, v0,
      // c4 emits DP4 r0.x with c4, DP4 r0.y with c5 and DP4 r0.z with c6. Rows whose component is
      // left out of the write mask are skipped.
      const char* dot = p->second.first == 4 ? "DP4" : "DP3";
      static const char kComponents[4] = {'x', 'y', 'z', 'w'};
      for (int row = 0; row < p->second.second; ++row) {
        const char c = kComponents[row];
        if (!mask.empty() && mask.find(c) == std::string::npos) continue;
        std::string reg;
        // Each row goes back through Source, so the range check and the def substitution still
        // apply. A matrix that runs past c95 fails there.
        if (!Source(std::string(1, lower[0]) + std::to_string(first + row), &reg)) return false;
        body << dot << " " << dest << "." << c << ", " << v << ", " << reg << ";\n";
      }
      return true;
    }
    return Fail("instruction " + op);
  }
};

}  // namespace

bool TranslateVertexShader(const std::string& source, std::string* program, std::string* error) {
  Translator t;
  std::istringstream in(source);
  std::string text;
  bool versionSeen = false;
  while (std::getline(in, text)) {
    ++t.line;
    std::string op;
    std::vector<std::string> args;
    // Lines for which AsmReadLine yields no instruction are skipped. They still count in t.line,
    // so error messages report the line number in the source text.
    if (!AsmReadLine(text, &op, &args)) continue;
    if (!versionSeen) {
      if (op != "vs.1.0" && op != "vs.1.1") {
        *error = "line " + std::to_string(t.line) + ": not a vertex shader of version 1.0 or 1.1";
        return false;
      }
      versionSeen = true;
      continue;
    }
    // A def requires a c register and four values. The values are copied into the PARAM as text,
    // without checks here.
    if (op == "def") {
      if (args.size() != 5 || AsmLower(args[0]).size() < 2 || AsmLower(args[0])[0] != 'c') {
        *error = "line " + std::to_string(t.line) + ": def";
        return false;
      }
      const int n = std::atoi(args[0].c_str() + 1);
      const std::string name = "def" + std::to_string(n);
      t.defined[n] = name;
      t.defs.push_back("PARAM " + name + " = {" + args[1] + ", " + args[2] + ", " + args[3] + ", " + args[4] + "};\n");
      continue;
    }
    if (!t.Instruction(op, args)) {
      *error = t.error;
      return false;
    }
  }
  if (!versionSeen) {
    *error = "no version line";
    return false;
  }
  std::ostringstream out;
  out << "!!ARBvp1.0\n";
  // The shader's constants c0 to c95 are bound to env 0 to 95. The two placement parameters sit
  // just beyond them, at 96 and 97.
  out << "PARAM c[" << kVertexConstants << "] = { program.env[0.." << kVertexConstants - 1 << "] };\n";
  out << "PARAM positionScale = program.env[" << kPositionScale << "];\n";
  out << "PARAM positionOffset = program.env[" << kPositionOffset << "];\n";
  for (const std::string& d : t.defs) out << d;
  out << "TEMP r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, OPOS, PLACED;\n";
  if (t.usesAddress) out << "ADDRESS A0;\n";
  // Outputs a shader leaves unwritten: white, no specular, position origin.
  out << "MOV OPOS, {0, 0, 0, 1};\n";
  out << "MOV result.color.primary, {1, 1, 1, 1};\n";
  out << "MOV result.color.secondary, {0, 0, 0, 0};\n";
  out << t.body.str();
  // The output position is OPOS times scale plus OPOS.w times offset. For example, with OPOS (2,
  // 3, 0, 1), scale (1, -1, 1, 1) and offset (0.5, 0.5, 0, 0), the result is (2.5, -2.5, 0, 1).
  out << "MUL PLACED, OPOS, positionScale;\n";
  out << "MAD result.position, OPOS.w, positionOffset, PLACED;\n";
  out << "END\n";
  *program = out.str();
  return true;
}

}  // namespace gl
