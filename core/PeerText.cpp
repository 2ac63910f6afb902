#include "core/PeerText.h"

#include <cstdio>
#include <cstring>

namespace peertext {

namespace {

// The escape of a byte that is not shown as it is (into piece, which holds
// 5 bytes), or the byte alone.
const char* Escape(unsigned char byte, char (&piece)[5]) {
  switch (byte) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  if (byte < 0x20 || byte >= 0x7F)
    std::snprintf(piece, sizeof piece, "\\x%02X", byte);
  else
    piece[0] = static_cast<char>(byte), piece[1] = 0;
  return piece;
}

}  // namespace

const char* Show(const char* text, char (&out)[kShownSize]) {
  size_t n = 0;
  const char* c = text != nullptr ? text : "";
  for (; *c != 0; ++c) {
    char piece[5];
    const char* shown = Escape(static_cast<unsigned char>(*c), piece);
    const size_t width = std::strlen(shown);
    // An escape is shown whole or not at all.
    if (n + width > kMostShown) break;
    std::memcpy(out + n, shown, width);
    n += width;
  }
  if (*c != 0) {
    std::memcpy(out + n, "...", 3);
    n += 3;
  }
  out[n] = 0;
  return out;
}

}  // namespace peertext
