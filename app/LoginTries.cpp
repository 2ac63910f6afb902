#include "app/LoginTries.h"

#include <algorithm>

#include "app/LoginName.h"

namespace {

// The login of an address's stalls: no login folds to a control byte.
const char* const kStallLogin = "\x01";

}  // namespace

LoginTries::Entry& LoginTries::Find(const std::string& address, const std::string& login, uint32_t now) {
  return FindFolded(address, loginname::Fold(loginname::Clean(login)), now);
}

LoginTries::Entry& LoginTries::FindFolded(const std::string& address, const std::string& folded, uint32_t now) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.address == address && e.login == folded; });
  if (found != entries_.end()) return *found;
  if (entries_.size() >= kMostAddresses) {
    // The pair with the most tries by now makes room (of those, the one
    // that rested longest): forgetting it costs least, and a dry pair is
    // not forgotten while any other has tries left.
    auto most = std::max_element(entries_.begin(), entries_.end(), [&](Entry& a, Entry& b) {
      const uint32_t ta = a.tries.Left(now), tb = b.tries.Left(now);
      return ta != tb ? ta < tb : now - a.tries.Since() < now - b.tries.Since();
    });
    entries_.erase(most);
  }
  entries_.push_back(Entry{address, folded, TokenBucket(kTries, kRefillMs, now)});
  return entries_.back();
}

bool LoginTries::Take(const std::string& address, const std::string& login, uint32_t now) {
  return Find(address, login, now).tries.Take(now);
}

void LoginTries::GiveBack(const std::string& address, const std::string& login, uint32_t now) {
  Find(address, login, now).tries.GiveBack(now);
}

int32_t LoginTries::Left(const std::string& address, const std::string& login, uint32_t now) {
  return static_cast<int32_t>(Find(address, login, now).tries.Left(now));
}

bool LoginTries::Stall(const std::string& address, uint32_t now) {
  return FindFolded(address, kStallLogin, now).tries.Take(now);
}

int32_t LoginTries::Spent(const std::string& address, uint32_t now) {
  int32_t spent = 0;
  for (Entry& e : entries_)
    if (e.address == address) spent += kTries - static_cast<int32_t>(e.tries.Left(now));
  return spent;
}
