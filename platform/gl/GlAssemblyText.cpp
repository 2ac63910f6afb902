/*
 * Breaks shader assembly lines into an operation and its operands. AsmReadLine cuts off comments,
 * trims the line, lower-cases the first word as the operation and passes the rest to
 * AsmSplitOperands. That function splits at top-level commas and trims each piece with AsmTrim.
 */
#include "platform/gl/GlAssemblyText.h"

#include <cctype>

namespace gl {

std::string AsmLower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string AsmTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::vector<std::string> AsmSplitOperands(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (char c : s) {
    // Depth counts open brackets, so a comma inside an index such as c[a0.x, 1] does not split it.
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(AsmTrim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Only an empty last piece is dropped: "a,,b" gives "a", "", "b", and an empty string gives no
  // operands.
  if (!AsmTrim(cur).empty()) out.push_back(AsmTrim(cur));
  return out;
}

bool AsmReadLine(std::string text, std::string* op, std::vector<std::string>* operands) {
  // The line is cut at the first ";" and then at the first "//" that is left.
  for (const char* comment : {";", "//"}) {
    const size_t at = text.find(comment);
    if (at != std::string::npos) text = text.substr(0, at);
  }
  text = AsmTrim(text);
  if (text.empty()) return false;
  // The operation ends at the first white space; a line with no operands yields an empty list.
  size_t space = 0;
  while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
  *op = AsmLower(text.substr(0, space));
  *operands = AsmSplitOperands(text.substr(space));
  return true;
}

}  // namespace gl
