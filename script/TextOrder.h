#pragma once
// The order of two texts as strcmp gives it (bytes compared unsigned), for
// the interpreter's comparisons of texts.
#include <cstring>

// Negative, zero or positive as a sorts before, with or after b. Short
// texts (a character read from a text, a keyword, a short key) differ or
// end within their first bytes, which are compared here with no call and
// no scan past the first difference; longer equal beginnings go on in
// strcmp.
[[gnu::always_inline]] inline int TextOrder(const char* a, const char* b) {
  constexpr int kInline = 8;
  for (int i = 0; i < kInline; ++i) {
    // Byte i is read only when every byte before it matched and was not the
    // end, so it lies inside both texts.
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return std::strcmp(a + kInline, b + kInline);
}
