#pragma once
// Log counts kept per subject (an address, a player's login): a subject
// that makes thousands of log lines a second costs a few lines
// (PeerLogTally). At most kPlaces subjects have a count of their own at
// once; a subject quiet for a whole window gives its place up (once its
// budget, if it has one, came back whole, so that one that goes quiet for a
// window and comes back does not start over), and while every place is
// taken the newcomers share one count.
#include <cstdint>

#include "net/PeerLogTally.h"
#include "platform/Clock.h"

template <typename Key>
class LogTallies {
public:
  static constexpr int kPlaces = 16;

  // Each count writes the first linesPerKind lines of a kind in its window,
  // and with a budget (PeerLogTally::SetBudget) at most that many lines of
  // all kinds at once, each line's text a kind of its own
  // (PeerLogTally::SetKindsByLine). others names the shared count.
  LogTallies(uint32_t linesPerKind, uint32_t budget, const char* others) {
    for (Place& place : places_) Configure(place.tally, linesPerKind, budget);
    Configure(shared_, linesPerKind, budget);
    shared_.SetPeer(others);
  }

  // The count of the subject, named in its lines as name.
  PeerLogTally& For(const Key& key, const char* name) {
    const uint32_t now = platform::Milliseconds();
    Place* free = nullptr;
    for (Place& place : places_) {
      if (place.used && place.key == key) {
        place.lastUse = now;
        return place.tally;
      }
      if (place.used && now - place.lastUse >= PeerLogTally::kWindowMs && place.tally.Rested()) {
        place.tally.Flush(true);
        place.used = false;
      }
      if (!place.used && free == nullptr) free = &place;
    }
    if (free == nullptr) return shared_;
    free->used = true;
    free->key = key;
    free->lastUse = now;
    free->tally.SetPeer(name);
    return free->tally;
  }

  // Writes every count whose window is over (all when force).
  void Flush(bool force) {
    for (Place& place : places_)
      if (place.used) place.tally.Flush(force);
    shared_.Flush(force);
  }

private:
  static void Configure(PeerLogTally& tally, uint32_t linesPerKind, uint32_t budget) {
    tally.SetLinesPerKind(linesPerKind);
    tally.SetBudget(budget);
    tally.SetKindsByLine(budget > 0);
  }
  struct Place {
    bool used = false;
    Key key{};
    uint32_t lastUse = 0;
    PeerLogTally tally;
  };
  Place places_[kPlaces];
  PeerLogTally shared_;
};
