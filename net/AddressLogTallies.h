#pragma once
// The log counts of the peers of a datagram socket, one per sender address
// (any port): a peer that sends thousands of datagrams a second that each
// make a log line costs a few lines. At most kAddresses addresses have a
// count of their own at once; an address whose window is over gives its
// place up (once its budget, if it has one, came back whole), and while every
// place is taken the newcomers share one count.
#include <cstdint>

#include "net/PeerLogTally.h"

class AddressLogTallies {
public:
  static constexpr int kAddresses = 16;

  // Each count writes the first linesPerKind lines of a kind in its window,
  // and with a budget (PeerLogTally::SetBudget) at most that many lines of
  // all kinds at once, each line's text a kind of its own
  // (PeerLogTally::SetKindsByLine).
  explicit AddressLogTallies(uint32_t linesPerKind = PeerLogTally::kLinesPerKind, uint32_t budget = 0);

  // The count of the address (its IPv4 number, as a.b.c.d in text).
  PeerLogTally& For(uint32_t address, const char* text);
  // Writes every count whose window is over (all when force).
  void Flush(bool force);

private:
  struct Place {
    bool used = false;
    uint32_t address = 0;
    uint32_t lastUse = 0;
    PeerLogTally tally;
  };
  Place places_[kAddresses];
  PeerLogTally shared_;
  bool sharedNamed_ = false;
};
