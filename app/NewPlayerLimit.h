#pragma once
// How many new players one network address may make in a hosted game: a
// first login makes a player row for good and takes one of the game's
// places, so one address must not take them all. An address makes at most
// kMostPerAddress players while the host runs, and at most kAtOnce of them
// at a time: one more may come every kRefillMs (a TokenBucket an address).
// Only addresses that made a player are remembered (at most kMostAddresses;
// the one that made its last player longest ago makes room).
#include <cstdint>
#include <string>
#include <vector>

#include "core/TokenBucket.h"

class NewPlayerLimit {
public:
  static constexpr uint32_t kMostPerAddress = 3;
  static constexpr uint32_t kAtOnce = 2;
  static constexpr uint32_t kRefillMs = 10 * 60 * 1000;
  static constexpr size_t kMostAddresses = 64;

  // The players the address may still make at the time now (milliseconds).
  int32_t Left(const std::string& address, uint32_t now);
  // The address made a player.
  void Made(const std::string& address, uint32_t now);

private:
  struct Entry {
    std::string address;
    uint32_t made = 0;
    uint32_t last = 0;  // when it made its last player
    TokenBucket rate;
  };
  Entry* Find(const std::string& address);

  std::vector<Entry> entries_;
};
