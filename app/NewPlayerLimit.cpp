/*
 * Each address gets one record in a flat vector that is searched linearly. Left combines the
 * lifetime cap with the tokens left in the address's TokenBucket. Made creates the record on first
 * use and counts the player. An address that never made a player is not stored, so lookups never
 * grow the list.
 */
#include "app/NewPlayerLimit.h"

#include <algorithm>

NewPlayerLimit::Entry* NewPlayerLimit::Find(const std::string& address) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.address == address; });
  return found != entries_.end() ? &*found : nullptr;
}

int32_t NewPlayerLimit::Left(const std::string& address, uint32_t now) {
  Entry* e = Find(address);
  // An unknown address has a full bucket and nothing made, so it may make min(2, 3) = 2 players
  // now.
  if (e == nullptr) return static_cast<int32_t>(std::min(kAtOnce, kMostPerAddress));
  // The min keeps the unsigned subtraction from wrapping: made = 3 gives 3 - 3 = 0.
  const uint32_t total = kMostPerAddress - std::min(kMostPerAddress, e->made);
  return static_cast<int32_t>(std::min(total, e->rate.Left(now)));
}

void NewPlayerLimit::Made(const std::string& address, uint32_t now) {
  Entry* e = Find(address);
  if (e == nullptr) {
    if (entries_.size() >= kMostAddresses) {
      // The age is taken as unsigned now - last, so it stays right across a wrap of the
      // millisecond clock. The address that made its last player longest ago is the one dropped.
      auto oldest = std::max_element(entries_.begin(), entries_.end(),
                                     [&](const Entry& a, const Entry& b) { return now - a.last < now - b.last; });
      entries_.erase(oldest);
    }
    entries_.push_back(Entry{address, 0, now, TokenBucket(kAtOnce, kRefillMs, now)});
    e = &entries_.back();
  }
  ++e->made;
  e->last = now;
  // Take's result is not checked here. The count and bucket move even when Left was already 0, so
  // the limit holds only through callers reading Left first.
  e->rate.Take(now);
}
