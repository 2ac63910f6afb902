#include "net/AddressLogTallies.h"

#include "platform/Clock.h"

AddressLogTallies::AddressLogTallies(uint32_t linesPerKind, uint32_t budget) {
  for (Place& place : places_) {
    place.tally.SetLinesPerKind(linesPerKind);
    place.tally.SetBudget(budget);
    place.tally.SetKindsByLine(budget > 0);
  }
  shared_.SetLinesPerKind(linesPerKind);
  shared_.SetBudget(budget);
  shared_.SetKindsByLine(budget > 0);
}

PeerLogTally& AddressLogTallies::For(uint32_t address, const char* text) {
  const uint32_t now = platform::Milliseconds();
  Place* free = nullptr;
  for (Place& place : places_) {
    if (place.used && place.address == address) {
      place.lastUse = now;
      return place.tally;
    }
    // A place quiet for a whole window has written its counts; it is free
    // once its budget came back: an address that goes quiet for a window
    // and comes back does not start over.
    if (place.used && now - place.lastUse >= PeerLogTally::kWindowMs && place.tally.Rested()) {
      place.tally.Flush(true);
      place.used = false;
    }
    if (!place.used && free == nullptr) free = &place;
  }
  if (free == nullptr) {
    if (!sharedNamed_) {
      shared_.SetPeer("other addresses");
      sharedNamed_ = true;
    }
    return shared_;
  }
  free->used = true;
  free->address = address;
  free->lastUse = now;
  free->tally.SetPeer(text);
  return free->tally;
}

void AddressLogTallies::Flush(bool force) {
  for (Place& place : places_)
    if (place.used) place.tally.Flush(force);
  shared_.Flush(force);
}
