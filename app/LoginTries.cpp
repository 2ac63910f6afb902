#include "app/LoginTries.h"

#include <algorithm>

LoginTries::Entry& LoginTries::Find(const std::string& address, uint32_t now) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.address == address; });
  if (found != entries_.end()) return *found;
  if (entries_.size() >= kMostAddresses) {
    // The address with the most tries by now makes room (of those, the one
    // that rested longest): forgetting it costs least, and a dry address is
    // not forgotten while any other has tries left.
    auto most = std::max_element(entries_.begin(), entries_.end(), [&](Entry& a, Entry& b) {
      const uint32_t ta = a.tries.Left(now), tb = b.tries.Left(now);
      return ta != tb ? ta < tb : now - a.tries.Since() < now - b.tries.Since();
    });
    entries_.erase(most);
  }
  entries_.push_back(Entry{address, TokenBucket(kTries, kRefillMs, now)});
  return entries_.back();
}

bool LoginTries::Take(const std::string& address, uint32_t now) { return Find(address, now).tries.Take(now); }

void LoginTries::GiveBack(const std::string& address, uint32_t now) { Find(address, now).tries.GiveBack(now); }

int32_t LoginTries::Left(const std::string& address, uint32_t now) {
  return static_cast<int32_t>(Find(address, now).tries.Left(now));
}
