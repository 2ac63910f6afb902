#pragma once
// How many logins a network address may try: a fresh address has kTries,
// each login it tries spends one, and one comes back every kRefillMs up to
// kTries again (a TokenBucket an address: the refill counts from the first
// try a rested address spends). A login that is accepted gives its try back, so only
// refused tries (a wrong password, a taken login ...) run an address dry:
// guessing a password from one address goes no faster than one guess each
// kRefillMs once the first kTries are spent.
//
// At most kMostAddresses are remembered; when a new one comes and there is
// no room, the address with the most tries by now makes room.
#include <cstdint>
#include <string>
#include <vector>

#include "core/TokenBucket.h"

class LoginTries {
public:
  static constexpr int32_t kTries = 6;
  static constexpr uint32_t kRefillMs = 20000;
  static constexpr size_t kMostAddresses = 256;

  // Spends one of the address's tries at the time now (milliseconds); false
  // when it has none left.
  bool Take(const std::string& address, uint32_t now);
  // An accepted login's try comes back.
  void GiveBack(const std::string& address, uint32_t now);
  // The tries the address has left.
  int32_t Left(const std::string& address, uint32_t now);

private:
  struct Entry {
    std::string address;
    TokenBucket tries;
  };
  Entry& Find(const std::string& address, uint32_t now);

  std::vector<Entry> entries_;
};
