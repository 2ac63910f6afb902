#pragma once
// The host's log lines about logins, each counted as its subject's: a
// player's login (named by the script, and apart from the lines of logins of
// his from addresses he never got in from), or an address. Within a window a
// subject writes its first lines, then one line that counts the rest
// (PeerLogTally): a crowd that opens connections from many addresses costs
// the log a line or two an address, and the lines of a player's own logins
// are counted apart from the crowd's, so that theirs never use up what his
// may write.
//
// At most kPlaces players' subjects and kPlaces addresses have a count of
// their own at once; a subject quiet for a whole window gives its place up
// (an address once its budget came back whole),
// and while every place is taken the newcomers share one count.
#include <cstdint>
#include <string>

#include "net/LogTallies.h"

class LoginLog {
public:
  static constexpr int kPlaces = LogTallies<std::string>::kPlaces;
  // The lines of each kind a window: a player's, an address's (each line's
  // text a kind of its own). An address writes at most kAddressBudget
  // lines at once, of whatever kinds, and gets one back a window
  // (PeerLogTally::SetBudget): its first few lines are each written, a
  // crowd's address writes a line a window. A player writes at most
  // kPlayerBudget at once: his connections, refusals and the logins of his
  // that make room are each written, however many other lines came.
  static constexpr uint32_t kPlayerLines = 4;
  static constexpr uint32_t kPlayerBudget = 24;
  static constexpr uint32_t kAddressLines = 1;
  static constexpr uint32_t kAddressBudget = 12;

  // Writes the line (its end added) as the subject's; player: the subject
  // is a player's login, not an address.
  void Write(const std::string& subject, const std::string& line, bool player);
  // Writes every count whose window is over (all when force).
  void Flush(bool force);

private:
  LogTallies<std::string> players_{kPlayerLines, kPlayerBudget, "other players"};
  LogTallies<std::string> addresses_{kAddressLines, kAddressBudget, "other addresses"};
};
