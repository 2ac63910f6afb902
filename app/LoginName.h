#pragma once
// The logins of the network game. A login names a player; what a joiner
// sends is outside input, so only printable text is taken, the spaces at
// either end are dropped, and two logins that differ only in letter case
// are the same player ("alice", "Alice" and "Alice " are one).
//
// Printable: the characters 0x20 to 0x7E and the letters and signs of the
// upper half of Windows-1252, but its unassigned bytes, the no-break space
// and the soft hyphen (which show nothing). Control bytes (newline, CR,
// ESC ...) are never part of a login, so none can reach a log line or the
// terminal.
#include <string>

namespace loginname {

constexpr size_t kMostLength = 32;

// The login as it is kept: trimmed; "" when it is empty once trimmed,
// longer than kMostLength or holds a byte that is not printable.
std::string Clean(const std::string& text);
// The login's letters in one case: two logins are one player when their
// folds are equal.
std::string Fold(const std::string& text);
// True when the two logins, each cleaned, name the same player (never for
// a login that does not clean).
bool Same(const std::string& a, const std::string& b);

}  // namespace loginname
