#pragma once
// How many logins of one name a network address may try: a fresh (address,
// login) pair has kTries, each login it tries spends one, and one comes back
// every kRefillMs up to kTries again (a TokenBucket a pair: the refill
// counts from the first try a rested pair spends). The host spends a try
// only on a login whose password turns out wrong, and gives back the try of
// any login that ends otherwise (accepted, refused for another reason, or
// closed before its answer), so only wrong passwords run a pair dry:
// guessing one login's password from one address goes no faster than one
// guess each kRefillMs once the first kTries are spent, and the wrong
// passwords that others send from her address for other logins spend none
// of a player's. The login is compared as loginname::Same does; the empty
// login counts the address's tries of the game's password.
//
// At most kMostAddresses pairs are remembered; when a new one comes and
// there is no room, the pair with the most tries by now makes room. The
// calls without a login count the address's tries of the empty login.
#include <cstdint>
#include <string>
#include <vector>

#include "core/TokenBucket.h"

class LoginTries {
public:
  static constexpr int32_t kTries = 6;
  static constexpr uint32_t kRefillMs = 20000;
  static constexpr size_t kMostAddresses = 256;

  // Spends one of the pair's tries at the time now (milliseconds); false
  // when it has none left.
  bool Take(const std::string& address, const std::string& login, uint32_t now);
  // A try that no wrong password spent comes back.
  void GiveBack(const std::string& address, const std::string& login, uint32_t now);
  // The tries the pair has left.
  int32_t Left(const std::string& address, const std::string& login, uint32_t now);
  // The address held a connection that went without a login (it sent part
  // of a message and stopped, stayed idle, or was refused for want of
  // room): one of the address's tries of its own kind is spent, as a wrong
  // password spends one of a login's; false when it had none left.
  bool Stall(const std::string& address, uint32_t now);
  // The tries the address has spent by now, all its logins and its stalls
  // together (what it did wrong not yet forgiven).
  int32_t Spent(const std::string& address, uint32_t now);
  bool Take(const std::string& address, uint32_t now) { return Take(address, "", now); }
  void GiveBack(const std::string& address, uint32_t now) { GiveBack(address, "", now); }
  int32_t Left(const std::string& address, uint32_t now) { return Left(address, "", now); }

private:
  struct Entry {
    std::string address;
    std::string login;  // folded (loginname::Fold)
    TokenBucket tries;
  };
  Entry& Find(const std::string& address, const std::string& login, uint32_t now);
  // The entry of the pair, the login already folded.
  Entry& FindFolded(const std::string& address, const std::string& folded, uint32_t now);

  std::vector<Entry> entries_;
};
