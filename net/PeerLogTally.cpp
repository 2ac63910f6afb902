#include "net/PeerLogTally.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "platform/Clock.h"

void PeerLogTally::SetPeer(const char* name) {
  std::snprintf(peer_, sizeof peer_, "%s", name != nullptr && name[0] != 0 ? name : "a peer");
}

void PeerLogTally::SetBudget(uint32_t burst) {
  burst_ = budget_ = burst;
  budgetTime_ = platform::Milliseconds();
}

uint32_t PeerLogTally::Budget() const {
  const uint64_t back = (platform::Milliseconds() - budgetTime_) / kWindowMs;
  return static_cast<uint32_t>(std::min<uint64_t>(burst_, budget_ + back));
}

bool PeerLogTally::Rested() const { return Budget() >= burst_; }

void PeerLogTally::OpenWindow() {
  const uint32_t now = platform::Milliseconds();
  if (windowOpen_ && now - windowStart_ >= kWindowMs) Flush(true);
  if (!windowOpen_) {
    windowOpen_ = true;
    windowStart_ = now;
  }
}

PeerLogTally::Kind* PeerLogTally::KindOf(const char* format, const char* text) {
  OpenWindow();
  // The line's own text tells kinds of one format apart (FNV-1a; lines
  // that happen to share a hash share a count, which only writes less).
  uint64_t line = 0;
  if (byLine_ && text != nullptr) {
    line = 1469598103934665603ull;
    for (const char* c = text; *c != 0; ++c) line = (line ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  }
  for (int i = 0; i < kKinds; ++i) {
    if (kinds_[i].format == format && kinds_[i].line == line) return &kinds_[i];
    if (kinds_[i].format == nullptr) {
      kinds_[i].format = format;
      kinds_[i].line = line;
      return &kinds_[i];
    }
  }
  return &kinds_[kShared];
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
  Kind* kind = KindOf(format, text);
  if (kind->written < linesPerKind_ && burst_ == 0) {
    ++kind->written;
    return true;
  }
  // With a budget, the kinds past the places of their own share the last
  // one without its cap: the budget alone bounds them, and a peer's first
  // lines are written however many kinds came before.
  const bool shared = kind == &kinds_[kShared];
  if (kind->written < linesPerKind_ || (shared && kind->written < burst_)) {
    // The budget counts from now: what came back is added, a window's
    // part that has passed is kept for the next line.
    const uint32_t now = platform::Milliseconds();
    const uint32_t left = Budget();
    budgetTime_ = left >= burst_ ? now : budgetTime_ + (left - budget_) * kWindowMs;
    budget_ = left;
    if (budget_ > 0) {
      --budget_;
      ++kind->written;
      return true;
    }
  }
  return Drop(kind, text);
}

bool PeerLogTally::AdmitVerdict(const char* format, const char* text) {
  OpenWindow();
  Kind* kind = &kinds_[kVerdicts];
  if (kind->format == nullptr) kind->format = format;
  if (kind->written < linesPerKind_) {
    ++kind->written;
    return true;
  }
  return Drop(kind, text);
}

bool PeerLogTally::Drop(Kind* kind, const char* text) {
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
  for (int i = 0; i <= kVerdicts; ++i) {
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
