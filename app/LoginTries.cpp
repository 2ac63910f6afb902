#include "app/LoginTries.h"

#include <algorithm>

uint64_t LoginTries::Refilled(const Entry& e, uint32_t now) {
  return std::min<uint64_t>(kTries, static_cast<uint64_t>(e.tries) + (now - e.since) / kRefillMs);
}

LoginTries::Entry& LoginTries::Find(const std::string& address, uint32_t now) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.address == address; });
  if (found == entries_.end()) {
    if (entries_.size() >= kMostAddresses) {
      // The address with the most tries by now makes room (of those, the
      // one that rested longest): forgetting it costs least, and a dry
      // address is not forgotten while any other has tries left.
      auto most = std::max_element(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        const uint64_t ta = Refilled(a, now), tb = Refilled(b, now);
        return ta != tb ? ta < tb : now - a.since < now - b.since;
      });
      entries_.erase(most);
    }
    entries_.push_back(Entry{address, kTries, now});
    return entries_.back();
  }
  Entry& e = *found;
  // The tries that came back since (the clock's wrap is an unsigned
  // difference).
  const uint32_t rested = now - e.since;
  const uint32_t back = rested / kRefillMs;
  if (back > 0) {
    e.tries = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(kTries), static_cast<uint32_t>(e.tries) + back));
    e.since = e.tries >= kTries ? now : e.since + back * kRefillMs;
  }
  return e;
}

bool LoginTries::Take(const std::string& address, uint32_t now) {
  Entry& e = Find(address, now);
  if (e.tries <= 0) return false;
  if (e.tries == kTries) e.since = now;  // the refill counts from the first try spent
  --e.tries;
  return true;
}

void LoginTries::GiveBack(const std::string& address, uint32_t now) {
  Entry& e = Find(address, now);
  if (e.tries < kTries) ++e.tries;
}

int32_t LoginTries::Left(const std::string& address, uint32_t now) { return Find(address, now).tries; }
