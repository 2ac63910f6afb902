/*
 * Translates pixel shader assembly of versions 1.0 to 1.3 into ARB fragment program text.
 * TranslatePixelShader reads the source one line at a time. The first parsed line must be the
 * version. Def lines become named PARAM declarations, and texture and arithmetic instructions are
 * appended to the Translator's body. The program is built from a fixed header, the defs,
 * zero-initialised temporaries, the body and a final copy of r0 to the output colour. Any error
 * stops translation and returns false with a message prefixed by the line number.
 */
#include "platform/gl/GlPixelProgram.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "platform/gl/GlAssemblyText.h"

namespace gl {

namespace {

struct Translator {
  std::ostringstream body;
  std::string error;
  // One-based number of the line being translated, used in error messages.
  int line = 0;
  int minor = 0;  // ps.1.<minor>
  // Maps a constant index to the PARAM name of its def. Reads after the def use its values, and
  // reads before it use the environment constant.
  std::map<int, std::string> defined;
  std::vector<std::string> defs;
  // Names S0, S1 and so on. Arithmetic takes at most three sources, and each source makes at most
  // one temporary, so the S0 to S2 declared in the program suffice.
  int temporaries = 0;  // source temporaries of the current instruction

  bool Fail(const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  }

  // Reads a decimal register index from position from to the end of the text. Trailing text, a
  // value outside 0..99 or an empty remainder rejects it.
  static bool Number(const std::string& r, size_t from, int* n) {
    if (from >= r.size()) return false;
    char* end = nullptr;
    const long v = std::strtol(r.c_str() + from, &end, 10);
    if (*end != '\0' || v < 0 || v > 99) return false;
    *n = int(v);
    return true;
  }

  // A register without modifiers -> its program name.
  bool Register(const std::string& text, bool destination, std::string* out) {
    // r0-r1 and t0-t3 may be read and written; v0-v1 and c0 up to kPixelConstants-1 may only be
    // read. Example: "c3" after def c3 gives "def3", otherwise "c[3]".
    const std::string r = AsmLower(AsmTrim(text));
    int n = 0;
    if (r.size() >= 2 && Number(r, 1, &n)) {
      switch (r[0]) {
        case 'r':
          if (n < 2) return *out = "r" + std::to_string(n), true;
          break;
        case 't':
          if (n < 4) return *out = "t" + std::to_string(n), true;
          break;
        case 'v':
          if (!destination && n < 2) return *out = n == 0 ? "fragment.color.primary" : "fragment.color.secondary", true;
          break;
        case 'c':
          if (!destination && n < kPixelConstants) {
            auto d = defined.find(n);
            *out = d != defined.end() ? d->second : "c[" + std::to_string(n) + "]";
            return true;
          }
          break;
        default:
          break;
      }
    }
    return Fail("register " + text + (destination ? " cannot be written" : " cannot be read"));
  }

  // The texture register tN of a texture instruction -> N.
  bool TextureRegister(const std::string& text, int* n) {
    const std::string r = AsmLower(AsmTrim(text));
    // Only t0 to t3, with nothing after the digit.
    if (r.size() == 2 && r[0] == 't' && r[1] >= '0' && r[1] <= '3') {
      *n = r[1] - '0';
      return true;
    }
    return Fail("texture register " + text);
  }

  // A source operand: [-] or [1-], the register, then modifiers (_bias,
  // _bx2) and a selector (.a, .b, .r, .g, .rgba) in either order. Modified
  // sources are computed into temporaries first.
  bool Source(const std::string& text, std::string* out) {
    std::string t = AsmLower(AsmTrim(text));
    bool negate = false, invert = false;
    if (t.rfind("1-", 0) == 0) {
      invert = true;
      t = AsmTrim(t.substr(2));
    } else if (!t.empty() && t[0] == '-') {
      negate = true;
      t = AsmTrim(t.substr(1));
    }
    std::string swizzle;
    bool bias = false, bx2 = false;
    for (;;) {
      const size_t dot = t.rfind('.');
      const size_t under = t.rfind('_');
      // Peels suffixes from the right end, taking whichever of '.' or '_' comes last. Example
      // "r0_bx2.a": .a sets .wwww, then _bx2 is taken, leaving r0, which emits MAD S0, r0.wwww,
      // {2,...}, {-1,...}.
      if (dot != std::string::npos && (under == std::string::npos || dot > under)) {
        const std::string sel = t.substr(dot + 1);
        t = t.substr(0, dot);
        // A single-channel selector is replicated to all four components.
        if (sel == "a" || sel == "w") swizzle = ".wwww";
        else if (sel == "b" || sel == "z") swizzle = ".zzzz";
        else if (sel == "r" || sel == "x") swizzle = ".xxxx";
        else if (sel == "g" || sel == "y") swizzle = ".yyyy";
        else if (sel == "rgba" || sel == "xyzw") swizzle.clear();
        else return Fail("source selector ." + sel);
      } else if (under != std::string::npos) {
        const std::string mod = t.substr(under + 1);
        t = t.substr(0, under);
        if (mod == "bias") bias = true;
        else if (mod == "bx2") bx2 = true;
        else return Fail("source modifier _" + mod);
      } else {
        break;
      }
    }
    std::string name;
    if (!Register(t, false, &name)) return false;
    // The selector applies to the register before any modifier. A leading minus needs no
    // temporary, since ARB sources take it, and it is added last. It and 1- exclude each other.
    std::string value = name + swizzle;
    // bx2 takes precedence over bias if both are given. An inversion is applied after either, as 1
    // - value.
    if (bias || bx2 || invert) {
      const std::string temp = "S" + std::to_string(temporaries++);
      if (bx2) body << "MAD " << temp << ", " << value << ", {2, 2, 2, 2}, {-1, -1, -1, -1};\n";
      else if (bias) body << "SUB " << temp << ", " << value << ", {0.5, 0.5, 0.5, 0.5};\n";
      else body << "MOV " << temp << ", " << value << ";\n";
      if (invert) body << "SUB " << temp << ", {1, 1, 1, 1}, " << temp << ";\n";
      value = temp;
    }
    *out = (negate ? "-" : "") + value;
    return true;
  }

  bool Destination(const std::string& text, std::string* out) {
    std::string t = AsmLower(AsmTrim(text));
    std::string mask;
    const size_t dot = t.rfind('.');
    if (dot != std::string::npos) {
      const std::string m = t.substr(dot + 1);
      t = t.substr(0, dot);
      // Only rgb, alpha or all four components may be written.
      if (m == "rgb" || m == "xyz") mask = ".xyz";
      else if (m == "a" || m == "w") mask = ".w";
      else if (m == "rgba" || m == "xyzw") mask.clear();
      else return Fail("write mask ." + m);
    }
    std::string name;
    if (!Register(t, true, &name)) return false;
    *out = name + mask;
    return true;
  }

  bool Texture(const std::string& op, const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("operand count of " + op);
    int n = 0;
    if (!TextureRegister(args[0], &n)) return false;
    const std::string reg = "t" + std::to_string(n);
    const std::string coords = "fragment.texcoord[" + std::to_string(n) + "]";
    // tex samples unit N's 2D texture at coordinate set N into tN. texcoord copies the coordinates
    // clamped to 0..1, with w = 1. Otherwise the instruction is texkill: KIL discards the fragment
    // when any component is below zero, and .xyzz repeats z so that w is not tested.
    if (op == "tex") body << "TEX " << reg << ", " << coords << ", texture[" << n << "], 2D;\n";
    else if (op == "texcoord") body << "MOV_SAT " << reg << ".xyz, " << coords << ";\nMOV " << reg << ".w, 1;\n";
    else body << "KIL " << coords << ".xyzz;\n";
    return true;
  }

  bool Arithmetic(std::string op, const std::vector<std::string>& args) {
    // Instruction modifiers: a scale and the clamp to 0..1.
    float scale = 1.0f;
    bool saturate = false;
    // Each pass takes the text between the first '_' and the next one, then erases it:
    // "mul_x2_sat" yields x2, then sat, leaving "mul". Scales multiply, so _x2_x2 gives 4.
    for (size_t under = op.find('_'); under != std::string::npos; under = op.find('_')) {
      const size_t next = op.find('_', under + 1);
      const std::string mod = op.substr(under + 1, next == std::string::npos ? std::string::npos : next - under - 1);
      op.erase(under, next == std::string::npos ? std::string::npos : next - under);
      if (mod == "x2") scale *= 2.0f;
      else if (mod == "x4") scale *= 4.0f;
      else if (mod == "d2") scale *= 0.5f;
      else if (mod == "sat") saturate = true;
      else return Fail("instruction modifier _" + mod);
    }
    static const std::map<std::string, std::pair<const char*, int>> kOps = {
        {"mov", {"MOV", 1}}, {"add", {"ADD", 2}}, {"sub", {"SUB", 2}}, {"mul", {"MUL", 2}},
        {"mad", {"MAD", 3}}, {"lrp", {"LRP", 3}}, {"dp3", {"DP3", 2}}, {"dp4", {"DP4", 2}},
        {"cnd", {"CMP", 3}}, {"cmp", {"CMP", 3}}};
    const auto found = kOps.find(op);
    if (found == kOps.end()) return Fail("instruction " + op + " is not a pixel shader instruction this device runs");
    if ((op == "dp4" || op == "cmp") && minor < 2) return Fail(op + " needs version 1.2");
    // The operand list includes the destination, so mad needs four operands.
    if (int(args.size()) != found->second.second + 1) return Fail("operand count of " + op);
    std::string dest;
    if (!Destination(args[0], &dest)) return false;
    // Temporaries restart with each instruction, because each instruction uses its S registers at
    // once.
    temporaries = 0;
    std::vector<std::string> sources;
    for (size_t i = 1; i < args.size(); ++i) {
      std::string s;
      if (!Source(args[i], &s)) return false;
      sources.push_back(s);
    }
    const bool scaled = scale != 1.0f;
    // With a scale, the result goes to RES first and the clamp waits for the final MUL, so
    // saturation applies to the scaled value.
    const std::string target = scaled ? "RES" : dest;
    const std::string suffix = saturate && !scaled ? "_SAT" : "";
    // ARB CMP takes its second operand where the first is below zero and its third otherwise, so
    // cmp passes its two choices swapped.
    if (op == "cnd") {
      // r0.a > 0.5 picks the first, else the second.
      body << "SUB CND, {0.5, 0.5, 0.5, 0.5}, " << sources[0] << ";\n";
      body << "CMP" << suffix << " " << target << ", CND, " << sources[1] << ", " << sources[2] << ";\n";
    } else if (op == "cmp") {
      // src0 >= 0 picks the first, else the second.
      body << "CMP" << suffix << " " << target << ", " << sources[0] << ", " << sources[2] << ", " << sources[1]
           << ";\n";
    } else {
      body << found->second.first << suffix << " " << target;
      for (const std::string& s : sources) body << ", " << s;
      body << ";\n";
    }
    if (scaled) {
      const std::string k = std::to_string(scale);
      body << "MUL" << (saturate ? "_SAT " : " ") << dest << ", RES, {" << k << ", " << k << ", " << k << ", " << k
           << "};\n";
    }
    return true;
  }
};

}  // namespace

bool TranslatePixelShader(const std::string& source, std::string* program, std::string* error) {
  Translator t;
  std::istringstream in(source);
  std::string text;
  bool versionSeen = false;
  while (std::getline(in, text)) {
    ++t.line;
    std::string op;
    std::vector<std::string> args;
    // Lines for which AsmReadLine reports nothing are skipped and do not count as the version
    // line.
    if (!AsmReadLine(text, &op, &args)) continue;
    if (!versionSeen) {
      // Exactly six characters, "ps.1.N" with N from 0 to 3. The minor version then gates dp4 and
      // cmp.
      if (op.size() != 6 || op.rfind("ps.1.", 0) != 0 || op[5] < '0' || op[5] > '3') {
        *error = "line " + std::to_string(t.line) + ": not a pixel shader of version 1.0 to 1.3";
        return false;
      }
      t.minor = op[5] - '0';
      versionSeen = true;
      continue;
    }
    // A co-issued instruction runs as the next one.
    if (!op.empty() && op[0] == '+') {
      op = AsmLower(AsmTrim(op.substr(1)));
      if (op.empty() && !args.empty()) {
        // "+ mov r0.a, ..." : the operation was split from its '+'.
        const std::string first = args[0];
        const size_t space = first.find(' ');
        if (space == std::string::npos) {
          *error = "line " + std::to_string(t.line) + ": co-issue without an instruction";
          return false;
        }
        op = AsmLower(first.substr(0, space));
        args[0] = AsmTrim(first.substr(space + 1));
      }
    }
    bool ok = true;
    if (op == "def") {
      const std::string reg = args.empty() ? "" : AsmLower(args[0]);
      int n = -1;
      // The index must be below kPixelConstants, and exactly four values must follow.
      if (args.size() != 5 || reg.size() < 2 || reg[0] != 'c' || !Translator::Number(reg, 1, &n) ||
          n >= kPixelConstants) {
        *error = "line " + std::to_string(t.line) + ": def needs a constant c0-c7 and four values";
        return false;
      }
      for (int i = 1; i <= 4; ++i) {
        char* end = nullptr;
        // Each value must parse fully as a number. The text is then copied verbatim into the
        // PARAM, so its spelling is kept.
        std::strtod(args[i].c_str(), &end);
        if (end == args[i].c_str() || *end != '\0') {
          *error = "line " + std::to_string(t.line) + ": def value " + args[i] + " is not a number";
          return false;
        }
      }
      // Later reads of cN use this name.
      const std::string name = "def" + std::to_string(n);
      t.defined[n] = name;
      t.defs.push_back("PARAM " + name + " = {" + args[1] + ", " + args[2] + ", " + args[3] + ", " + args[4] + "};\n");
      continue;
    }
    if (op == "nop") continue;
    // Only tex, texcoord and texkill are translated; any other tex-prefixed operation fails.
    if (op == "tex" || op == "texcoord" || op == "texkill")
      ok = t.Texture(op, args);
    else if (op.rfind("tex", 0) == 0)
      ok = t.Fail("texture instruction " + op + " is not available on this device");
    else
      ok = t.Arithmetic(op, args);
    if (!ok) {
      *error = t.error;
      return false;
    }
  }
  if (!versionSeen) {
    *error = "no version line";
    return false;
  }
  std::ostringstream out;
  out << "!!ARBfp1.0\n";
  // The c array binds program environment parameters 0 to kPixelConstants-1, which supply the
  // constants that def does not give.
  out << "PARAM c[" << kPixelConstants << "] = { program.env[0.." << kPixelConstants - 1 << "] };\n";
  for (const std::string& d : t.defs) out << d;
  out << "TEMP r0, r1, t0, t1, t2, t3, S0, S1, S2, RES, CND;\n";
  // Registers a shader reads before writing hold 0.
  for (const char* r : {"r0", "r1", "t0", "t1", "t2", "t3"}) out << "MOV " << r << ", {0, 0, 0, 0};\n";
  out << t.body.str();
  // r0 holds the shader's output colour.
  out << "MOV result.color, r0;\n";
  out << "END\n";
  *program = out.str();
  return true;
}

}  // namespace gl
