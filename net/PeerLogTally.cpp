#include "net/PeerLogTally.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "platform/Clock.h"

void PeerLogTally::SetPeer(const char* name) {
  std::snprintf(peer_, sizeof peer_, "%s", name != nullptr && name[0] != 0 ? name : "a peer");
}

PeerLogTally::Kind* PeerLogTally::KindOf(const char* format) {
  const uint32_t now = platform::Milliseconds();
  if (windowOpen_ && now - windowStart_ >= kWindowMs) Flush(true);
  if (!windowOpen_) {
    windowOpen_ = true;
    windowStart_ = now;
  }
  for (int i = 0; i < kKinds; ++i) {
    if (kinds_[i].format == format) return &kinds_[i];
    if (kinds_[i].format == nullptr) {
      kinds_[i].format = format;
      return &kinds_[i];
    }
  }
  return &kinds_[kKinds];
}

const PeerLogTally::Kind* PeerLogTally::Find(const char* format) const {
  if (!windowOpen_ || platform::Milliseconds() - windowStart_ >= kWindowMs) return nullptr;
  for (int i = 0; i < kKinds; ++i)
    if (kinds_[i].format == format) return &kinds_[i];
  return nullptr;
}

bool PeerLogTally::Has(const char* format) const { return Find(format) != nullptr; }

void PeerLogTally::Delegate(const char* format) { KindOf(format)->delegated = true; }

bool PeerLogTally::Delegated(const char* format) const {
  const Kind* kind = Find(format);
  return kind != nullptr && kind->delegated;
}

bool PeerLogTally::Admit(const char* format, const char* text) {
  Kind* kind = KindOf(format);
  if (kind->written < linesPerKind_) {
    ++kind->written;
    return true;
  }
  if (kind->dropped++ == 0) {
    // Shown on one line of its own: the line's end and anything that is
    // not printable is left out.
    size_t n = 0;
    for (const char* c = text; c != nullptr && *c != 0 && n < kShownLength; ++c)
      kind->first[n++] = static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F ? ' ' : *c;
    while (n > 0 && kind->first[n - 1] == ' ') --n;
    kind->first[n] = 0;
  }
  ++droppedTotal_;
  return false;
}

void PeerLogTally::Flush(bool force) {
  if (!windowOpen_) return;
  const uint32_t age = platform::Milliseconds() - windowStart_;
  if (!force && age < kWindowMs) return;
  // One line for the window, however many kinds left lines out: the kind
  // that left out the most, then what the others left out together.
  int most = -1;
  uint32_t others = 0, otherKinds = 0;
  for (int i = 0; i <= kKinds; ++i) {
    if (kinds_[i].dropped == 0) continue;
    if (most < 0) {
      most = i;
      continue;
    }
    const int less = kinds_[i].dropped > kinds_[most].dropped ? most : i;
    if (less == most) most = i;
    others += kinds_[less].dropped;
    ++otherKinds;
  }
  if (most >= 0 && otherKinds == 0)
    LogUngated("(NET) %s: %u more lines like this one in %u ms not written: %s\n", peer_, kinds_[most].dropped, age,
               kinds_[most].first);
  else if (most >= 0)
    LogUngated("(NET) %s: %u more lines like this one in %u ms not written (and %u of %u other kinds): %s\n", peer_,
               kinds_[most].dropped, age, others, otherKinds, kinds_[most].first);
  for (Kind& kind : kinds_) kind = Kind{};
  windowOpen_ = false;
}
