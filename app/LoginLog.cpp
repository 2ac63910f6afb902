#include "app/LoginLog.h"

#include "core/Log.h"
#include "core/LogGate.h"
#include "platform/Clock.h"

LoginLog::LoginLog() {
  for (Place& place : players_.places) place.tally.SetLinesPerKind(kPlayerLines);
  players_.shared.SetLinesPerKind(kPlayerLines);
  players_.shared.SetPeer("other players");
  for (Place& place : addresses_.places) {
    place.tally.SetLinesPerKind(kAddressLines);
    place.tally.SetBudget(kAddressBudget);
    place.tally.SetKindsByLine(true);
  }
  addresses_.shared.SetLinesPerKind(kAddressLines);
  addresses_.shared.SetBudget(kAddressBudget);
  addresses_.shared.SetKindsByLine(true);
  addresses_.shared.SetPeer("other addresses");
}

PeerLogTally& LoginLog::For(Pool& pool, const std::string& subject) {
  const uint32_t now = platform::Milliseconds();
  Place* free = nullptr;
  for (Place& place : pool.places) {
    if (place.used && place.subject == subject) {
      place.lastUse = now;
      return place.tally;
    }
    // A place quiet for a whole window has written its counts; it is free
    // once its budget came back whole.
    if (place.used && now - place.lastUse >= PeerLogTally::kWindowMs && place.tally.Rested()) {
      place.tally.Flush(true);
      place.used = false;
    }
    if (!place.used && free == nullptr) free = &place;
  }
  if (free == nullptr) return pool.shared;
  free->used = true;
  free->subject = subject;
  free->lastUse = now;
  free->tally.SetPeer(subject.c_str());
  return free->tally;
}

void LoginLog::Write(const std::string& subject, const std::string& line, bool player) {
  // The subject's count alone judges the line, whichever connection's
  // message is being handled.
  ScopedLogGate gate(&For(player ? players_ : addresses_, subject));
  Log("%s\n", line.c_str());
}

void LoginLog::Flush(Pool& pool, bool force) {
  for (Place& place : pool.places)
    if (place.used) place.tally.Flush(force);
  pool.shared.Flush(force);
}

void LoginLog::Flush(bool force) {
  Flush(players_, force);
  Flush(addresses_, force);
}
