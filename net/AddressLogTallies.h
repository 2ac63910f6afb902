#pragma once
// The log counts of the peers of a socket, one per sender address (any
// port), keyed by the IPv4 number.
#include <cstdint>

#include "net/LogTallies.h"

class AddressLogTallies : public LogTallies<uint32_t> {
public:
  static constexpr int kAddresses = kPlaces;

  explicit AddressLogTallies(uint32_t linesPerKind = PeerLogTally::kLinesPerKind, uint32_t budget = 0)
      : LogTallies<uint32_t>(linesPerKind, budget, "other addresses") {}
};
