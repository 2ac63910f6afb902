/*
 * Checks, trims and case-folds network logins byte by byte as Windows-1252: Clean rejects or
 * trims, Fold lowers letters, and Same compares two cleaned, folded logins.
 */
#include "app/LoginName.h"

namespace loginname {

namespace {

bool Printable(unsigned char c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c < 0x80) return false;
  // Windows-1252's unassigned bytes, the no-break space and the soft hyphen.
  switch (c) {
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: case 0xA0: case 0xAD: return false;
    default: return true;
  }
}

unsigned char Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // Accented capitals 0xC0 to 0xDE sit 32 below their lower-case forms, except 0xD7, which stays;
  // bytes already lower-case pass through.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // S with caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z with caron
    case 0x9F: return 0xFF;  // Y with diaeresis
    default: return c;
  }
}

}  // namespace

std::string Clean(const std::string& text) {
  // One bad byte anywhere, even among the spaces to be trimmed, empties the whole login.
  for (const char c : text)
    if (!Printable(static_cast<unsigned char>(c))) return "";
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  std::string login = text.substr(first, last - first + 1);
  // Length is checked after trimming: "  Bob " becomes "Bob", so 32 characters with outer spaces
  // still pass.
  return login.size() <= kMostLength ? login : "";
}

std::string Fold(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return folded;
}

bool Same(const std::string& a, const std::string& b) {
  const std::string x = Clean(a);
  return !x.empty() && Fold(x) == Fold(Clean(b));
}

}  // namespace loginname
