#pragma once
// Text that came from outside (a peer's message name or argument, a login)
// as it may stand in a log line: cut to kMostShown characters as shown
// (marked "..." when cut), with line ends, tabs, controls, the quote and the
// backslash written as escapes (\n, \r, \t, \", \\, \xNN) and every byte
// of the upper half written as \xNN too. What comes out is printable ASCII
// alone, so no outside text reads as a line of its own, moves the
// terminal, or makes one log line longer than its own bound.
#include <cstddef>

namespace peertext {

constexpr size_t kMostShown = 64;
// The most a shown text takes, the mark of a cut and its end included.
constexpr size_t kShownSize = kMostShown + 4;

// Writes the shown form of text (null: "") into out, which holds
// kShownSize bytes; out.
const char* Show(const char* text, char (&out)[kShownSize]);

// The shown form held for the length of a log call: Shown(text).c_str().
class Shown {
public:
  explicit Shown(const char* text) { Show(text, text_); }
  const char* c_str() const { return text_; }

private:
  char text_[kShownSize];
};

}  // namespace peertext
